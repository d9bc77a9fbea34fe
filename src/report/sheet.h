#pragma once

#include <string>
#include <vector>

#include "configuration.h"
#include "switchbank.h"

// What one alarm page shows at the moment of printing: the selected texts of
// its six drop-downs (empty where nothing is selected) and its three
// trip/reset label texts. The comments name the Alarm1 controls; Alarm2 uses
// their twins without the final 1.
struct SheetAlarmTexts {
    std::string delay;          // ADelayCB1
    std::string resetDelay;     // ResetDelayCB1
    std::string resetThreshold; // ResetThresholdCB1
    std::string over;           // OverDetectCB1
    std::string under;          // UnderDetectCB1
    std::string unbalance;      // PUCB1
    std::string overLabel;      // OVDetectLbl1
    std::string underLabel;     // UVDetectLbl1
    std::string unbalanceLabel; // PUDetectLbl1
};

// Everything the setting-value pages read: a snapshot of the 22 drop-down
// texts as selected, the six alarm label texts, and the record for every
// two-way choice, the alarm activations, Version104 and KiloUnits.
struct SheetSources {
    std::string ct;          // CTCB
    std::string pt;          // PTCB
    std::string lineAC;      // LineACCB
    std::string currentDmd;  // CurrentDmdCB
    std::string powerDmd;    // PowerDmdCB
    SheetAlarmTexts alarm1;
    SheetAlarmTexts alarm2;
    std::string pulseParam;  // ParamCB
    std::string pulseRate;   // RateCB
    std::string lsParam;     // LSParamCB
    std::string lsShed;      // LSShedCB
    std::string lsRestore;   // LSRestoreCB
    Configuration config;
};

// The sources as a program without controls sees them: each text is the
// choice-list item at the record's index (empty outside its list) and the
// labels are computed from the record. Throws std::runtime_error naming the
// alarm when its labels cannot be computed (an index outside its list).
SheetSources SheetSourcesFor(const Configuration& config);

inline const std::string kFormFeedLine = "\f";

// The whole switch-setting sheet, line by line: page 1 from `switches`
// (positions 1 to 15, bits 0 to 7), pages 2 and 3 from `sources`. Each of the
// three pages ends with a form-feed line.
std::vector<std::string> BuildSheet(const SwitchBank& switches, const SheetSources& sources);
