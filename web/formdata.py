#!/usr/bin/env python3
"""The settings pages as the desktop's form has them, for the web page.

Reads the window's form (xrom7km.ui) and its table of which control shows
which setting (pagecontrols.cpp) and writes, at build time:
  form.mjs   export const form = {...}, imported by the page
  form.json  the same data
  formfacts.h  the settings as the pages show them (caption, group, page),
               for the module's switch names (switchnaming.h)
Nothing on the page is typed a second time: a caption changed in the form
changes on the page at the next build.

usage: formdata.py FORM.ui PAGECONTROLS.cpp OUTDIR
"""

import json
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

TEXT_PROPERTIES = ("text", "title", "accessibleName", "accessibleDescription", "toolTip", "whatsThis")


def string_of(prop):
    s = prop.find("string")
    return s.text or "" if s is not None else None


def widget_facts(w, parent):
    facts = {"class": w.get("class"), "name": w.get("name"), "parent": parent}
    for prop in w.findall("property"):
        name = prop.get("name")
        if name == "geometry":
            r = prop.find("rect")
            facts["geometry"] = {k: int(r.find(t).text) for k, t in
                                 (("x", "x"), ("y", "y"), ("width", "width"), ("height", "height"))}
        elif name in TEXT_PROPERTIES:
            facts[name] = string_of(prop)
        elif name == "buddy":
            facts["buddy"] = prop.find("cstring").text
        elif name in ("checked", "enabled"):
            facts[name] = prop.find("bool").text == "true"
    for attr in w.findall("attribute"):
        if attr.get("name") == "title":
            facts["tabTitle"] = string_of(attr)
    return facts


def read_menus(root):
    """The menus in menu-bar order, each with its items (None for a separator)."""
    actions = {a.get("name"): string_of(p) for a in root.iter("action")
               for p in a.findall("property") if p.get("name") == "text"}
    menus = {}
    bar = None
    for w in root.iter("widget"):
        if w.get("class") == "QMenu":
            title = next((string_of(p) for p in w.findall("property") if p.get("name") == "title"), "")
            items = [None if a.get("name") == "separator" else {"name": a.get("name"), "text": actions.get(a.get("name"))}
                     for a in w.findall("addaction")]
            menus[w.get("name")] = {"name": w.get("name"), "title": title, "items": items}
        elif w.get("class") == "QMenuBar":
            bar = w
    return [menus[a.get("name")] for a in bar.findall("addaction")] if bar is not None else []


def read_form(path):
    root = ET.parse(path).getroot()
    window = root.find("widget")
    widgets = {}
    order = []

    def walk(w, parent):
        facts = widget_facts(w, parent)
        widgets[facts["name"]] = facts
        order.append(facts["name"])
        for child in w.findall("widget"):
            if child.get("class") not in ("QMenuBar", "QMenu"):
                walk(child, facts["name"])
        # Widgets inside layouts sit one level further down.
        for layout in w.iter("layout"):
            for item in layout.findall("item"):
                for child in item.findall("widget"):
                    walk(child, facts["name"])

    walk(window, None)
    title = None
    for prop in window.findall("property"):
        if prop.get("name") == "windowTitle":
            title = string_of(prop)
    notebook = next(f for f in widgets.values() if f["class"] == "QTabWidget")
    pages = [f for f in (widgets[n] for n in order) if f["parent"] == notebook["name"]]
    return title, widgets, order, pages, read_menus(root)


ROW = re.compile(r'\{Id::(\w+),\s*"(\w+)"(?:,\s*"(\w*)")?(?:,\s*"(\w*)")?\}')
LABELS = re.compile(r'\{"(\w+)",\s*"(\w+)",\s*"(\w+)"\}')


def read_controls(path):
    text = Path(path).read_text()
    table = text[text.index("kControls"):]
    table = table[:table.index("}};")]
    rows = [{"setting": m[1], "control": m[2], "falseControl": m[3] or "", "captionLabel": m[4] or ""}
            for m in ROW.finditer(table)]
    labels_at = text.index("alarmLabelNames()")
    labels = [{"over": m[1], "under": m[2], "unbalance": m[3]} for m in LABELS.finditer(text[labels_at:])]
    return rows, labels


def record_name(setting_id):
    # Alarm1Overvoltage -> Alarm1.Overvoltage, as the record names it.
    m = re.match(r"(Alarm[12])(\w+)", setting_id)
    return f"{m[1]}.{m[2]}" if m else setting_id


def without_colon(text):
    return text[:-1] if text.endswith(":") else text


def button_words(text):
    """A button's text as read, without its mnemonic marks."""
    return text.replace("&&", "\x01").replace("&", "").replace("\x01", "&")


def unit_beside(control, widgets):
    """The label right of a drop-down on its row, close by, that names no
    control: its unit (as the desktop finds it, in Qt's rectangles, whose
    right and bottom are the last pixel)."""
    at = control["geometry"]
    right, top, bottom = at["x"] + at["width"] - 1, at["y"], at["y"] + at["height"] - 1
    unit = None
    for w in widgets.values():
        if w["class"] != "QLabel" or w["parent"] != control["parent"] or w.get("buddy") or "geometry" not in w:
            continue
        r = w["geometry"]
        gap = r["x"] - right
        centre = r["y"] + (r["height"] - 1) // 2
        if gap < 0 or gap > 16 or centre < top or centre > bottom:
            continue
        if unit is None or r["x"] < unit["geometry"]["x"]:
            unit = w
    return unit.get("text", "").strip() if unit else ""


def shown_settings(rows, widgets, pages):
    """Each setting as the pages show it: the same reading of the form as
    the desktop's SwitchNames does on its widgets."""
    page_index = {p["name"]: i for i, p in enumerate(pages)}
    out = []
    for row in rows:
        control = widgets[row["control"]]
        parent = widgets.get(control["parent"]) if control["parent"] else None
        group = parent.get("title", "") if parent and parent["class"] == "QGroupBox" else ""
        page = None
        name = control["name"]
        while name is not None:
            if name in page_index:
                page = widgets[name]
                break
            name = widgets[name]["parent"]
        is_check_box = False
        if row["captionLabel"]:
            caption = without_colon(widgets[row["captionLabel"]].get("text", ""))
        elif control["class"] == "QComboBox":
            caption = ""
            for w in widgets.values():
                if w["class"] == "QLabel" and w.get("buddy") == row["control"]:
                    caption = without_colon(w.get("text", ""))
        elif row["falseControl"]:
            caption = group
        else:
            caption = control.get("text", "")
            is_check_box = control["class"] == "QCheckBox"
        unit = when_true = when_false = ""
        if control["class"] == "QComboBox":
            unit = unit_beside(control, widgets)
        elif row["falseControl"]:
            when_true = button_words(control.get("text", ""))
            when_false = button_words(widgets[row["falseControl"]].get("text", ""))
        elif control["class"] == "QRadioButton":
            # Its partner stands for another setting (Kilo and Mega): false
            # is the partner's word.
            when_true = button_words(control.get("text", ""))
            for w in widgets.values():
                if w["class"] == "QRadioButton" and w["parent"] == control["parent"] and w is not control:
                    when_false = button_words(w.get("text", ""))
        if control["class"] == "QComboBox":
            kind = "dropdown"
        elif row["falseControl"]:
            kind = "radiopair"
        elif control["class"] == "QRadioButton":
            kind = "ownbutton"
        else:
            kind = "checkbox"
        out.append({
            "setting": record_name(row["setting"]), "id": row["setting"], "kind": kind,
            "control": row["control"], "falseControl": row["falseControl"] or None,
            "page": page.get("tabTitle") if page else None, "pageIndex": page_index.get(page["name"]) if page else -1,
            "group": group, "caption": caption, "isCheckBox": is_check_box,
            "unit": unit, "whenTrue": when_true, "whenFalse": when_false,
        })
    return out


def control_facts(row, widgets):
    """What the page needs to build the control of one setting."""
    control = widgets[row["control"]]
    facts = dict(row)
    facts["accessibleName"] = control.get("accessibleName")
    facts["geometry"] = control.get("geometry")
    facts["parent"] = control["parent"]
    if row["kind"] == "dropdown":
        for w in widgets.values():
            if w["class"] == "QLabel" and w.get("buddy") == row["control"]:
                facts["label"] = w["name"]
                facts["labelText"] = w.get("text", "")
    else:
        facts["text"] = control.get("text", "")
        facts["checked"] = control.get("checked", False)
    if row.get("captionLabel"):
        facts["captionText"] = widgets[row["captionLabel"]].get("text", "")
    if row["falseControl"]:
        second = widgets[row["falseControl"]]
        facts["falseText"] = second.get("text", "")
        facts["falseAccessibleName"] = second.get("accessibleName")
        facts["falseGeometry"] = second.get("geometry")
    return facts


def cpp_string(text):
    return json.dumps(text, ensure_ascii=True)


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    form_path, controls_path, out_dir = argv[1:]
    title, widgets, order, pages, menus = read_form(form_path)
    rows, alarm_labels = read_controls(controls_path)
    shown = shown_settings(rows, widgets, pages)
    controls = [control_facts(s | {"captionLabel": r["captionLabel"] or None}, widgets) for s, r in zip(shown, rows)]

    # Every widget of each page in the form's order, for the texts around
    # the controls (units, group boxes, the trip/reset labels).
    page_widgets = {}
    for page in pages:
        inside = []
        for name in order:
            n = widgets[name]["parent"]
            while n is not None and n != page["name"]:
                n = widgets[n]["parent"]
            if n == page["name"]:
                inside.append(widgets[name])
        page_widgets[page["tabTitle"]] = inside

    form = {
        "title": title,
        "pages": [{"name": p["name"], "title": p["tabTitle"]} for p in pages],
        "controls": controls,
        "alarmLabels": alarm_labels,
        "menus": menus,
        "widgets": page_widgets,
    }
    out = Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    data = json.dumps(form, indent=1, ensure_ascii=False)
    (out / "form.json").write_text(data + "\n")
    (out / "form.mjs").write_text("// Generated from the desktop's form by web/formdata.py; do not edit.\n"
                                  "export const form = " + data + ";\n")

    lines = ["// Generated from the desktop's form by web/formdata.py; do not edit.",
             "// The settings as the pages show them.",
             "#pragma once", "#include <string_view>", "#include \"switchnaming.h\"",
             "struct ShownRow {", "    SettingId id;", "    std::string_view caption, group, pageTitle;",
             "    int page;", "    bool isCheckBox;", "    std::string_view unit, whenTrue, whenFalse;", "};",
             "inline constexpr ShownRow kShownRows[] = {"]
    for s in shown:
        lines.append("    {SettingId::%s, %s, %s, %s, %d, %s, %s, %s, %s}," % (
            s["id"], cpp_string(s["caption"]), cpp_string(s["group"]), cpp_string(s["page"] or ""),
            s["pageIndex"], "true" if s["isCheckBox"] else "false", cpp_string(s["unit"]),
            cpp_string(s["whenTrue"]), cpp_string(s["whenFalse"])))
    lines += ["};",
              "inline ShownSettings shownSettings()", "{", "    ShownSettings shown;",
              "    for (const ShownRow& row : kShownRows)",
              "        shown[indexOf(row.id)] = {std::string(row.caption), std::string(row.group),",
              "                                  std::string(row.pageTitle), row.page, row.isCheckBox,",
              "                                  std::string(row.unit), std::string(row.whenTrue),",
              "                                  std::string(row.whenFalse)};",
              "    return shown;", "}"]
    (out / "formfacts.h").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv)
