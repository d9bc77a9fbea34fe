/*
 * Takes a snapshot of the form's displayed texts by value, so later changes on the pages do not
 * reach it. Nothing is recomputed here: the detect labels must already match the drop-downs when
 * this is called.
 */
#include "sheetsources.h"

#include "ui_xrom7km.h"

namespace {

std::string Text(const QComboBox* list)
{
    return list->currentText().toStdString();
}

std::string Text(const QLabel* label)
{
    return label->text().toStdString();
}

} // namespace

SheetSources SheetSourcesFromPages(const Ui::TMainForm& ui, const Configuration& config)
{
    SheetSources s;
    s.ct = Text(ui.CTCB);
    s.pt = Text(ui.PTCB);
    s.lineAC = Text(ui.LineACCB);
    s.currentDmd = Text(ui.CurrentDmdCB);
    s.powerDmd = Text(ui.PowerDmdCB);
    // Filled by position: six drop-downs, then the over, under and PU labels. Keep this order in
    // both alarms. Names ending in 1 belong to the first alarm, the same names without it to the
    // second.
    s.alarm1 = {Text(ui.ADelayCB1),     Text(ui.ResetDelayCB1), Text(ui.ResetThresholdCB1),
                Text(ui.OverDetectCB1), Text(ui.UnderDetectCB1), Text(ui.PUCB1),
                Text(ui.OVDetectLbl1),  Text(ui.UVDetectLbl1),   Text(ui.PUDetectLbl1)};
    s.alarm2 = {Text(ui.ADelayCB),     Text(ui.ResetDelayCB), Text(ui.ResetThresholdCB),
                Text(ui.OverDetectCB), Text(ui.UnderDetectCB), Text(ui.PUCB),
                Text(ui.OVDetectLbl),  Text(ui.UVDetectLbl),   Text(ui.PUDetectLbl)};
    s.pulseParam = Text(ui.ParamCB);
    s.pulseRate = Text(ui.RateCB);
    s.lsParam = Text(ui.LSParamCB);
    s.lsShed = Text(ui.LSShedCB);
    s.lsRestore = Text(ui.LSRestoreCB);
    s.config = config;
    return s;
}
