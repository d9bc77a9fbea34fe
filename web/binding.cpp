// The page's one door into the core: every fact, text and calculation the
// page shows comes through here from the same sources the desktop and
// om7tool are built from. Settings cross as plain objects keyed by the
// record's names, switch banks as arrays of sixteen words.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "banklayout.h"
#include "catalogue.h"
#include "choicelists.h"
#include "configuration.h"
#include "filelayout.h"
#include "filemessages.h"
#include "formfacts.h"
#include "pageroundtrip.h"
#include "sheet.h"
#include "switchbank.h"
#include "switchnaming.h"
#include "switchwords.h"
#include "tripreset.h"
#include "valuetext.h"

using emscripten::val;

namespace {

// The text of the last C++ exception, kept outside any frame the JavaScript
// exception unwinds (emscripten runs no destructors on that way out).
std::string& lastError()
{
    // Made on the first call and reused afterwards: each failure overwrites the one before, so the
    // text is only good for the exception being passed on now.
    static std::string text;
    return text;
}

// Builds a JavaScript Error from the stored text and throws it. `lastError` must be filled first,
// and control does not come back, which lets `guarded` end without a return value.
[[noreturn]] void throwToPage()
{
    val::global("Error").new_(val(lastError())).throw_();
}

// Runs `f`; a C++ exception reaches JavaScript as an Error with its message.
template <class F> val guarded(F&& f)
{
    // Only exceptions derived from std::exception are turned into an Error with a message here;
    // the JavaScript throw itself waits until the try and its handler are left.
    try {
        return f();
    } catch (const std::exception& e) {
        // Copied, because `e` and the text that what() points to end with this handler, while the
        // message is needed after it.
        lastError() = e.what();
    }
    // Reached only after a caught exception. Throwing here and not inside the handler lets C++
    // finish with the caught exception before JavaScript unwinds the frame.
    throwToPage();
}

// Indexed by the numeric value of ChoiceList, so the order must follow that enumeration. The same
// strings are the keys of "lists" in the catalogue and the "list" value of each setting that has
// one; a change on one side alone would break the page's lookup.
constexpr const char* kListNames[kChoiceListCount] = {
    "CT",         "PT",          "LineAC",    "Demand",     "AlarmDelay", "ResetDelay", "ResetThreshold",
    "OverDetect", "UnderDetect", "Unbalance", "PulseParam", "PulseRate",  "LSParam",    "LSLevel",
};

std::string listName(ChoiceList list)
{
    return kListNames[static_cast<int>(list)];
}

val stringArray(const std::vector<std::string>& texts)
{
    val out = val::array();
    for (std::size_t i = 0; i < texts.size(); ++i)
        out.set(i, val(texts[i]));
    return out;
}

// An integer from the page (true and false stand for 1 and 0), or a reason
// naming `what`, followed by `index` when there is one.
long integerFrom(const val& value, std::string_view what, long low, long high, int index = -1)
{
    // The name is put together only when a check fails. With `what` "word" and index 3 it reads
    // "word 3"; the default index of -1 leaves the number off.
    const auto named = [&] { return std::string(what) + (index >= 0 ? " " + std::to_string(index) : ""); };
    double number = 0;
    if (value.isNumber())
        number = value.as<double>();
    else if (value.isTrue())
        number = 1;
    else if (!value.isFalse())
        throw std::invalid_argument(named() + " is not a number");
    // Tested while still a double, since casting a number that does not fit a long is undefined. A
    // fraction fails the first test (2.5 against 2), and so does NaN, which equals nothing, itself
    // included; an infinity passes that one and is stopped by the range.
    if (number != std::floor(number) || number < low || number > high)
        throw std::invalid_argument(named() + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return static_cast<long>(number);
}

// The record's names as JavaScript strings, made once: a settings object
// crosses on every flip and every pick, and each name made anew from UTF-8
// was most of a crossing's cost.
const std::vector<val>& keys()
{
    // Filled in the order of settings(), and read by position through indexOf(s.id), so the two
    // orders have to agree or a value would be read under another setting's name.
    static const std::vector<val> all = [] {
        std::vector<val> names;
        names.reserve(kSettingCount);
        for (const Setting& s : settings())
            names.emplace_back(std::string(s.name));
        return names;
    }();
    return all;
}

Configuration configurationFrom(const val& object)
{
    // JavaScript's typeof gives "object" for null as well, hence the second test. An array also
    // gets past this line, and is then refused for the first setting name it lacks.
    if (object.typeOf().as<std::string>() != "object" || object.isNull())
        throw std::invalid_argument("the settings are not an object");
    Configuration config;
    for (const Setting& s : settings()) {
        // Every setting must be present, since a missing one would otherwise silently keep
        // whatever Configuration starts with. Names the record does not know are ignored.
        const val value = object[keys()[indexOf(s.id)]];
        if (value.isUndefined())
            throw std::invalid_argument("the settings lack " + std::string(s.name));
        // The limits are those of the stored types, a signed 16-bit index and an unsigned byte,
        // not those of the setting's list. An index beyond its list therefore gets through, and
        // the list checks further down can still be asked about it.
        if (s.list)
            s.indexIn(config) = static_cast<std::int16_t>(integerFrom(value, s.name, -32768, 32767));
        else
            s.flagIn(config) = static_cast<std::uint8_t>(integerFrom(value, s.name, 0, 255));
    }
    return config;
}

// The inverse of configurationFrom: it writes every name that one requires, so the result can be
// handed straight back. Flags leave as numbers, not as true or false, so a stored byte of 2 comes
// back as 2.
val objectFrom(const Configuration& config)
{
    val out = val::object();
    for (const Setting& s : settings())
        out.set(std::string(s.name),
                s.list ? val(static_cast<int>(s.indexIn(config))) : val(static_cast<int>(s.flagIn(config))));
    return out;
}

SwitchBank bankFrom(const val& words)
{
    // The order matters: the length is read only once the value is known to be an array. A typed
    // array such as a Uint16Array is not an Array in JavaScript and is refused too.
    if (!words.isArray() || words["length"].as<int>() != 16)
        throw std::invalid_argument("the switch words are not an array of 16");
    SwitchBank bank{};
    // The position goes along as the index, so a bad entry is reported by its place, for example
    // "word 3 is outside 0..65535".
    for (int p = 0; p < 16; ++p)
        bank[p] = static_cast<std::uint16_t>(integerFrom(words[p], "word", 0, 0xFFFF, p));
    return bank;
}

val wordsFrom(const SwitchBank& bank)
{
    val out = val::array();
    for (int p = 0; p < 16; ++p)
        out.set(p, val(static_cast<int>(bank[p])));
    return out;
}

std::vector<std::uint8_t> bytesFrom(const val& array)
{
    // Converted in bulk for speed of crossing, so the elements get none of integerFrom's checks;
    // the callers hand over the bytes of a file.
    return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

// Gives the page a Uint8Array of its own, which may be empty. The callers pass memory of local
// vectors that are gone once they return, so handing out the bare view would leave the page
// reading freed memory.
val byteArray(const std::uint8_t* data, std::size_t size)
{
    // A copy: the view into the module's memory would move when it grows.
    return val(emscripten::typed_memory_view(size, data)).call<val>("slice");
}

// Uses the same three names that labelsFrom reads, so labels given out by `labels` can come back
// as the shown labels of `sheet`.
val labelObject(const TripResetLabels& labels)
{
    val out = val::object();
    out.set("over", labels.over);
    out.set("under", labels.under);
    out.set("unbalance", labels.unbalance);
    return out;
}

TripResetLabels labelsFrom(const val& object)
{
    return {object["over"].as<std::string>(), object["under"].as<std::string>(), object["unbalance"].as<std::string>()};
}

// --- facts

// The facts the page asks for once, at start, are written as one JSON text
// and parsed by the browser: building them object by object through embind
// took tens of milliseconds before the first frame.
class Json {
public:
    // Appends without escaping or checking, so it is for punctuation and literals; anything that
    // comes from a name or a list goes through text(). The caller has to close every bracket it
    // opens.
    Json& raw(std::string_view text)
    {
        text_ += text;
        return *this;
    }
    Json& text(std::string_view value)
    {
        text_ += '"';
        for (const char ch : value) {
            // A plain char may be signed. Without the cast the bytes of a UTF-8 sequence, 0x80 and
            // up, would count as negative, fall under 0x20 and be escaped as control characters
            // with a wrong index into kHex. As unsigned they are copied unchanged, which JSON
            // allows.
            const auto byte = static_cast<unsigned char>(ch);
            if (ch == '"' || ch == '\\') {
                text_ += '\\';
                text_ += ch;
            } else if (byte < 0x20) {
                static constexpr char kHex[] = "0123456789abcdef";
                text_ += "\\u00";
                text_ += kHex[byte >> 4];
                text_ += kHex[byte & 15];
            } else {
                text_ += ch;
            }
        }
        text_ += '"';
        return *this;
    }
    Json& number(long value) { return raw(std::to_string(value)); }
    Json& flag(bool value) { return raw(value ? "true" : "false"); }
    // `"name":`, after a comma unless it opens its object.
    Json& key(std::string_view name)
    {
        // The last character written is the only state needed to place commas. A text value that
        // ends in a brace or bracket does not mislead this test or the one in next(), because its
        // closing quote is what stands last.
        if (!text_.empty() && text_.back() != '{')
            text_ += ',';
        return text(name).raw(":");
    }
    // A comma before every item but an array's first.
    Json& next()
    {
        if (!text_.empty() && text_.back() != '[')
            text_ += ',';
        return *this;
    }
    // To be called once, when the outermost bracket is closed: JSON.parse rejects an incomplete
    // text.
    val parsed() const { return val::global("JSON").call<val>("parse", text_); }

private:
    std::string text_;
};

val catalogueOf()
{
    // The result has two parts: "settings", an array in the order of settings(), and "lists", an
    // object of item arrays. A setting points to its items by name, so a list shared by several
    // settings is sent once.
    return guarded([] {
        Json json;
        json.raw("{").key("settings").raw("[");
        for (const Setting& s : settings()) {
            json.next().raw("{").key("name").text(s.name).key("kind").text(s.list ? "index" : "boolean");
            json.key("list");
            // A setting without a list gets a bare null, not the string "null", so the page can
            // test it directly.
            s.list ? json.text(listName(*s.list)) : json.raw("null");
            // Tested for being there, not for its value: alarm 0 is written as 0, and only a
            // setting that belongs to no alarm becomes null.
            const auto alarm = alarmOf(s.id);
            json.key("alarm");
            alarm ? json.number(*alarm) : json.raw("null");
            json.key("fileOffset").number(s.fileOffset).key("runs").raw("[");
            for (const SwitchRun& run : s.runs) {
                json.next().raw("{").key("position").number(run.position).key("firstSwitch").number(run.firstSwitch);
                json.key("width").number(run.width).key("lowBit").number(run.lowBit);
                json.key("atLeast").flag(run.atLeast).key("onMeansTrue").flag(run.onMeansTrue).raw("}");
            }
            json.raw("]}");
        }
        json.raw("]").key("lists").raw("{");
        for (int l = 0; l < kChoiceListCount; ++l) {
            json.key(kListNames[l]).raw("[");
            for (const std::string& item : choiceItems(static_cast<ChoiceList>(l)))
                json.next().text(item);
            json.raw("]");
        }
        json.raw("}}");
        return json.parsed();
    });
}

val defaults()
{
    return guarded([] {
        Configuration config;
        LoadDefaults(config);
        return objectFrom(config);
    });
}

// --- operations

val encode(const val& settingsObject)
{
    return guarded([&] { return wordsFrom(SetSwitches(configurationFrom(settingsObject))); });
}

val decode(const val& words, const val& settingsObject)
{
    // Starts from the page's settings, not from the defaults, so whatever ReadSwitches does not
    // set keeps the value the page had.
    return guarded([&] {
        Configuration config = configurationFrom(settingsObject);
        ReadSwitches(bankFrom(words), config);
        return objectFrom(config);
    });
}

val pagesGiveBack(const val& settingsObject)
{
    return guarded([&] { return objectFrom(throughThePages(configurationFrom(settingsObject))); });
}

std::string labelErrorOf(const Configuration& config, int alarm)
{
    // The computation is run only to see whether it fails; its result is dropped. An empty text
    // means that it succeeded. Exceptions other than NumberFormatError pass through to the
    // caller's `guarded`.
    try {
        ComputeTripReset(tripResetInputsFor(config, alarm));
    } catch (const NumberFormatError& e) {
        return e.what();
    }
    return {};
}

val labels(const val& settingsObject)
{
    return guarded([&] {
        const Configuration config = configurationFrom(settingsObject);
        val out = val::array();
        for (int alarm = 0; alarm < 2; ++alarm) {
            // Caught inside the loop, so a number that cannot be computed for one alarm leaves the
            // other's labels intact. The entry then holds "error" in place of "over", "under" and
            // "unbalance", and the array still has both places filled.
            try {
                out.set(alarm, labelObject(formatTripResetLabels(ComputeTripReset(tripResetInputsFor(config, alarm)))));
            } catch (const NumberFormatError& e) {
                val failed = val::object();
                failed.set("error", std::string(e.what()));
                out.set(alarm, failed);
            }
        }
        return out;
    });
}

val sheet(const val& words, const val& settingsObject, const val& shownLabels)
{
    return guarded([&] {
        const Configuration config = configurationFrom(settingsObject);
        // Labels handed in are printed as they are, even where they no longer match the settings;
        // entry 0 is alarm 0 and entry 1 is alarm 1. Without them they are worked out from the
        // settings.
        const SheetLabels labels = shownLabels.isUndefined() || shownLabels.isNull()
                                       ? sheetLabelsFor(config)
                                       : SheetLabels{labelsFrom(shownLabels[0]), labelsFrom(shownLabels[1])};
        return stringArray(BuildSheet(bankFrom(words), config, labels));
    });
}

val sheetWithLabels(const val& words, const val& settingsObject)
{
    // embind chooses between functions of one name by the number of arguments, so the call without
    // labels needs a function of its own, which passes undefined on.
    return sheet(words, settingsObject, val::undefined());
}

val sheetAfterOpeningOf(const val& settingsObject)
{
    return guarded([&] { return stringArray(sheetAfterOpening(configurationFrom(settingsObject))); });
}

// --- the picture and the switches' names

std::string cssColour(std::uint32_t argb)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "#";
    // Takes six hex digits from bit 20 downwards, four bits at a time, so the alpha byte at the
    // top is left out: 0xFF1C3C70 gives "#1c3c70".
    for (int shift = 20; shift >= 0; shift -= 4)
        text += kHex[(argb >> shift) & 0xF];
    return text;
}

void box(Json& json, std::string_view name, const BankLayout::Box& b)
{
    // Adds a member to the object that is open at the moment, so the caller must have opened one;
    // key() then sees to the comma.
    json.key(name).raw("{").key("x").number(b.x).key("y").number(b.y);
    json.key("width").number(b.width).key("height").number(b.height).raw("}");
}

void colours(Json& json)
{
    using namespace BankLayout;
    // "body" and "lever" are read from the same constant, so a new lever colour also changes the
    // body.
    json.key("colours").raw("{").key("slot").text(cssColour(kSlotColour));
    json.key("outline").text(cssColour(kOutlineColour)).key("body").text(cssColour(kLeverColour));
    json.key("lever").text(cssColour(kLeverColour)).key("marked").text(cssColour(kChangedColour));
    json.key("panel").text(cssColour(kPanelColour)).key("focus").text(cssColour(kFocusFrameColour));
    json.raw("}");
}

// Bank `p`'s outline, rotary switch and slots.
void bank(Json& json, int p)
{
    using namespace BankLayout;
    // Writes a whole object but no comma before it: inside an array the caller passes json.next(),
    // after a key it passes `json` as it is.
    json.raw("{").key("position").number(p);
    box(json, "outline", outlineBox(p));
    box(json, "rotary", rotaryBox(p));
    json.key("slots").raw("[");
    // Switches count from 1 and array places from 0, so switch 1 is found at slots[0].
    for (int s = 1; s <= kSwitchesPerBank; ++s) {
        json.next().raw("{").key("switch").number(s);
        box(json, "slot", slotBox(p, s));
        // Both places of the lever are sent, so a flip can be drawn without asking again.
        box(json, "off", leverBox(p, s, false));
        box(json, "on", leverBox(p, s, true));
        box(json, "focus", focusFrameBox(p, s));
        json.raw("}");
    }
    json.raw("]}");
}

void pictureFacts(Json& json)
{
    using namespace BankLayout;
    // Writes bare members without braces, so that `geometry` and `bankShape` can each put them at
    // the head of their own object.
    json.key("width").number(kPictureWidth).key("height").number(kPictureHeight);
    json.key("focusWidth").number(kFocusFrameWidth).key("changedRing").number(kChangedRing);
    colours(json);
}

val geometry()
{
    return guarded([] {
        Json json;
        json.raw("{");
        pictureFacts(json);
        json.key("banks").raw("[");
        for (int p = 0; p < BankLayout::kBanks; ++p)
            bank(json.next(), p);
        json.raw("]}");
        return json.parsed();
    });
}

// What a page that places the banks itself needs: the picture's facts and
// bank 0, whose shape every bank has (bank p is bank 0 moved by
// (60 * (p % 8), 150 * (p / 8))).
val bankShape()
{
    return guarded([] {
        Json json;
        json.raw("{");
        pictureFacts(json);
        // Measured from the layout: position 1 is the next bank to the right of 0, and position 8
        // opens the second row. With the steps of 60 and 150 given above, bank 9 lies 60 to the
        // right of bank 0 and 150 below it.
        json.key("step").raw("{").key("x").number(BankLayout::slotLeft(1) - BankLayout::slotLeft(0));
        json.key("y").number(BankLayout::firstSlotTop(8) - BankLayout::firstSlotTop(0)).raw("}");
        json.key("bank");
        bank(json, 0);
        json.raw("}");
        return json.parsed();
    });
}

const ShownSettings& shown()
{
    // Worked out on the first call and kept, as names() is, which builds on it. The first call may
    // come from any of several exports, so both are called only inside `guarded`, where a failure
    // while building still reaches the page as an Error.
    static const ShownSettings all = shownSettings();
    return all;
}

const SwitchSettingNames& names()
{
    static const SwitchSettingNames all = switchSettingNames(shown());
    return all;
}

void expectSwitch(int position, int switchNumber)
{
    // Positions run from 0 to 15 but switches from 1 to 8. Both come straight from the page, so
    // this has to run before they are used to look anything up.
    if (position < 0 || position > 15 || switchNumber < 1 || switchNumber > 8)
        throw std::invalid_argument("no switch " + std::to_string(switchNumber) + " at position " +
                                    std::to_string(position));
}

val nameOfSwitch(int position, int switchNumber)
{
    return guarded([&] {
        expectSwitch(position, switchNumber);
        return val(switchName(names(), position, switchNumber));
    });
}

// Every switch's name, position 0's first: index 8 * position + switch - 1.
val allSwitchNames()
{
    // A flat array, walked bank by bank: switch 3 at position 2 is at 8 * 2 + 3 - 1 = 18.
    return guarded([] {
        Json json;
        json.raw("[");
        for (int p = 0; p < BankLayout::kBanks; ++p)
            for (int sw = 1; sw <= BankLayout::kSwitchesPerBank; ++sw)
                json.next().text(switchName(names(), p, sw));
        json.raw("]");
        return json.parsed();
    });
}

val switchDescription(const val& words, int position, int switchNumber)
{
    return guarded([&] {
        expectSwitch(position, switchNumber);
        return val(describeSwitch(names(), bankFrom(words), position, switchNumber));
    });
}

// Declared ahead because shownValue needs it before its definition among the text functions.
const Setting& namedSetting(const std::string& name);

// A screen reader's description of every switch, position 0's first (as
// switchNames): what ON stands for with the other switches as in `words`,
// and "changed" where a lever differs from `shownWords`.
val switchDescriptions(const val& words, const val& shownWords)
{
    return guarded([&] {
        // Both banks are read and checked once, before the loops, so a bad word stops the call
        // before any text is built.
        const SwitchBank now = bankFrom(words);
        const SwitchBank before = bankFrom(shownWords);
        Json json;
        json.raw("[");
        for (int p = 0; p < BankLayout::kBanks; ++p)
            for (int sw = 1; sw <= BankLayout::kSwitchesPerBank; ++sw)
                json.next().text(switchReaderDescription(switchOnMeaning(shown(), now, p, sw),
                                                         switchOn(now, p, sw) != switchOn(before, p, sw)));
        json.raw("]");
        return json.parsed();
    });
}

// A setting's value as its page shows it ("60 Hertz", "120 VAC").
val shownValue(const val& settingsObject, const std::string& name)
{
    return guarded([&] {
        const Setting& s = namedSetting(name);
        // The shown settings are looked up with the same index as the record's, so shownSettings()
        // has to keep the order that indexOf stands for.
        return val(shownValueText(shown()[indexOf(s.id)], s, configurationFrom(settingsObject)));
    });
}

val changedSwitches(const val& words, const val& shownWords)
{
    return guarded([&] {
        const SwitchBank now = bankFrom(words);
        // Inside this function `shown` is the bank the page showed before, and hides the function
        // of that name.
        const SwitchBank shown = bankFrom(shownWords);
        val out = val::array();
        for (int p = 0; p < 16; ++p) {
            // The marks of one bank's levers travel together as one number. "bank" is true as soon
            // as that number is not zero, so the page can tell a changed bank without taking it
            // apart.
            const unsigned levers = BankLayout::markedLevers(now[p], shown[p]);
            val bank = val::object();
            bank.set("levers", static_cast<int>(levers));
            bank.set("bank", levers != 0);
            out.set(p, bank);
        }
        return out;
    });
}

val parseWords(const std::string& text)
{
    return guarded([&] { return wordsFrom(parseSwitchWords(text)); });
}

val formatWords(const val& words)
{
    return guarded([&] { return val(formatSwitchWords(bankFrom(words))); });
}

// --- settings as text

const Setting& namedSetting(const std::string& name)
{
    // An unknown name gives a null pointer, turned here into an exception so that callers may use
    // the reference without a test. They must run inside `guarded` for the page to see the
    // message.
    const Setting* s = findSetting(name);
    if (!s)
        throw std::invalid_argument("unknown setting " + inQuotes(name));
    return *s;
}

val valueTexts(const val& settingsObject)
{
    return guarded([&] {
        const Configuration config = configurationFrom(settingsObject);
        val out = val::object();
        for (const Setting& s : settings())
            out.set(std::string(s.name), valueText(s, config));
        return out;
    });
}

val showText(const val& settingsObject)
{
    return guarded([&] {
        const Configuration config = configurationFrom(settingsObject);
        std::string text;
        // One name=value line per setting in the record's order, the last one ended by a line feed
        // too.
        for (const Setting& s : settings())
            text += std::string(s.name) + '=' + valueText(s, config) + '\n';
        return val(text);
    });
}

val setValue(const val& settingsObject, const std::string& name, const std::string& text)
{
    return guarded([&] {
        Configuration config = configurationFrom(settingsObject);
        // A text that is refused comes back as a message, and an empty message means it was taken.
        // An unknown name or a bad settings object throws instead, so the page meets two kinds of
        // failure: the "error" member and a thrown Error.
        const std::string error = setValueText(namedSetting(name), text, config);
        val out = val::object();
        // On a refusal the page gets back the very object it passed in, so nothing that
        // setValueText may have done to `config` by then can leak out.
        out.set("settings", error.empty() ? objectFrom(config) : settingsObject);
        out.set("error", error);
        return out;
    });
}

val listCheck(const val& settingsObject, const std::string& name)
{
    return guarded([&] {
        const Setting& s = namedSetting(name);
        // Flags have no list to be outside of, so asking about one is an error of the caller and
        // not an empty answer.
        if (!s.list)
            throw std::invalid_argument(name + " has no list");
        return val(outsideListText(s, configurationFrom(settingsObject)));
    });
}

val alarmListCheck(const val& settingsObject)
{
    return guarded([&] { return val(alarmInputOutsideListText(configurationFrom(settingsObject))); });
}

val labelError(const val& settingsObject, int alarm)
{
    return guarded([&] {
        if (alarm != 0 && alarm != 1)
            throw std::invalid_argument("no alarm " + std::to_string(alarm));
        return val(labelErrorOf(configurationFrom(settingsObject), alarm));
    });
}

// --- messages and files

// A message box as the window shows it; its text cut as the window cuts
// every text it tells, unless `cut` is false (the read box's note on a
// short file comes after the cut).
val message(std::string_view text, MessageKind kind, std::initializer_list<const char*> buttons, bool cut = true)
{
    val out = val::object();
    out.set("text", cut ? shortMessage(text) : std::string(text));
    // Every kind other than Warning and Critical is shown as information.
    out.set("icon", kind == MessageKind::Warning    ? "warning"
                    : kind == MessageKind::Critical ? "critical"
                                                    : "information");
    out.set("title", std::string(messageTitle(kind)));
    val list = val::array();
    int i = 0;
    for (const char* b : buttons)
        list.set(i++, b);
    out.set("buttons", list);
    return out;
}

val question(const std::string& which)
{
    return guarded([&] {
        if (which == "new" || which == "exit")
            return message(kSaveQuestion, MessageKind::Warning, {"yes", "no", "cancel"});
        if (which == "open")
            return message(kSaveChangesQuestion, MessageKind::Warning, {"yes", "no", "cancel"});
        throw std::invalid_argument("no question for " + inQuotes(which));
    });
}

val savedMessageFor(const std::string& name)
{
    return guarded([&] { return message(savedMessage(name), MessageKind::Information, {"ok"}); });
}

val writeErrorMessageFor(const std::string& name)
{
    return guarded([&] { return message(writeErrorMessage(name), MessageKind::Critical, {"cancel"}); });
}

val readErrorMessageFor(const std::string& name)
{
    return guarded([&] { return message(readErrorMessage(name), MessageKind::Critical, {"cancel"}); });
}

// Asked before a Save over a file another program changed ("changed") or
// took away ("removed") since it was opened, or since the page last saved
// it; Yes writes the settings anyway. The question is cut at the name, never
// at its end.
val fileChangedQuestionFor(const std::string& name, const std::string& change, bool sinceSave)
{
    return guarded([&] {
        // None is only a starting value: each branch below replaces it or throws, so the question
        // is never built for a file that did not change.
        FileChange what = FileChange::None;
        if (change == "changed")
            what = FileChange::Changed;
        else if (change == "replaced")
            what = FileChange::Replaced;
        else if (change == "removed")
            what = FileChange::Removed;
        else
            throw std::invalid_argument("no file change " + inQuotes(change));
        return message(fileChangedQuestion(name, what, sinceSave), MessageKind::Warning, {"yes", "no"}, false);
    });
}

val titleFor(const std::string& name)
{
    return val(std::string(kTitlePrefix) + name);
}

// Open as the window does it: the file laid over the record the window
// holds (a short file leaves the rest as they were), its message, then the
// labels' refresh (which may fail with its own message), the switches
// encoded from what was read.
val readFileOver(const val& bytesArray, const std::string& name, const val& current)
{
    return guarded([&] {
        const std::vector<std::uint8_t> bytes = bytesFrom(bytesArray);
        // The record the file is laid over: the page's current settings if given, otherwise the
        // defaults. This choice decides what a short file leaves in the places it does not reach.
        Configuration config;
        if (current.isUndefined() || current.isNull())
            LoadDefaults(config);
        else
            config = configurationFrom(current);
        overlaySettingsFile(bytes, config);
        // Two records go on from here. `config` is what the file gave and is what the switch words
        // are encoded from; `shown` is the same after the pages have taken it in and given it
        // back, and the label check uses that one.
        const Configuration shown = throughThePages(config);
        val messages = val::array();
        // A file shorter than a settings file is read as far as it goes; the
        // box says so after its usual words.
        std::string read = shortMessage(readMessage(name));
        if (const std::string note = shortFileNote(bytes.size()); !note.empty())
            read += "\n\n" + note;
        // Already cut above, before the note was added; a second cut here could take the note away
        // again.
        messages.call<void>("push", message(read, MessageKind::Information, {"ok"}, false));
        for (int alarm = 1; alarm >= 0; --alarm) {
            // The line voltage refreshes Alarm2 first; a failure stops there.
            const std::string error = labelErrorOf(shown, alarm);
            if (!error.empty()) {
                messages.call<void>("push", message(error, MessageKind::Critical, {"cancel"}));
                break;
            }
        }
        val out = val::object();
        out.set("settings", objectFrom(config));
        out.set("pages", objectFrom(shown));
        out.set("words", wordsFrom(SetSwitches(config)));
        // Bytes beyond the settings are kept, not dropped. The comparison comes first because the
        // sizes are unsigned: for a short file the bare subtraction would wrap round to a huge
        // count.
        const std::size_t kept = bytes.size() > kSettingsFileSize ? bytes.size() - kSettingsFileSize : 0;
        // The offset is multiplied by 0 or 1, so it applies only when there is a tail. For a
        // shorter file the pointer would otherwise be moved past the end of its data, which is
        // undefined even when no byte is read.
        out.set("tail", byteArray(bytes.data() + kSettingsFileSize * (kept > 0), kept));
        out.set("short", bytes.size() < kSettingsFileSize);
        out.set("messages", messages);
        return out;
    });
}

val readFile(const val& bytesArray, const std::string& name)
{
    return readFileOver(bytesArray, name, val::undefined());
}

// --- files

val writeFile(const val& settingsObject, const val& tail)
{
    return guarded([&] {
        const SettingsBytes bytes = encodeSettingsFile(configurationFrom(settingsObject));
        std::vector<std::uint8_t> all(bytes.begin(), bytes.end());
        // The tail is what readFile gave as "tail". Appending it after the encoded settings lets a
        // file longer than the settings keep its extra bytes through an open and a save.
        if (!tail.isUndefined() && !tail.isNull()) {
            const std::vector<std::uint8_t> rest = bytesFrom(tail);
            all.insert(all.end(), rest.begin(), rest.end());
        }
        return byteArray(all.data(), all.size());
    });
}

val writeFileAlone(const val& settingsObject)
{
    return writeFile(settingsObject, val::undefined());
}

} // namespace

// Runs when the module loads and only registers names. The strings are what the page calls, so a
// C++ function can be renamed freely but a string cannot. Of the names registered twice, the
// argument count picks the function: `readFile` with two arguments starts from the defaults, with
// three from the given record. An undefined passed explicitly still counts as an argument, so the
// longer forms test for it themselves.
EMSCRIPTEN_BINDINGS(om7core)
{
    using emscripten::function;
    function("catalogue", &catalogueOf);
    function("defaults", &defaults);
    function("encode", &encode);
    function("decode", &decode);
    function("throughThePages", &pagesGiveBack);
    function("labels", &labels);
    function("sheet", &sheet);
    function("sheet", &sheetWithLabels);
    function("sheetAfterOpening", &sheetAfterOpeningOf);
    function("writeFile", &writeFile);
    function("writeFile", &writeFileAlone);
    function("readFile", &readFile);
    function("readFile", &readFileOver);
    function("geometry", &geometry);
    function("bankShape", &bankShape);
    function("switchName", &nameOfSwitch);
    function("switchNames", &allSwitchNames);
    function("switchDescription", &switchDescription);
    function("changedSwitches", &changedSwitches);
    function("switchDescriptions", &switchDescriptions);
    function("shownValue", &shownValue);
    function("parseWords", &parseWords);
    function("formatWords", &formatWords);
    function("valueTexts", &valueTexts);
    function("showText", &showText);
    function("setValue", &setValue);
    function("listCheck", &listCheck);
    function("labelError", &labelError);
    function("alarmListCheck", &alarmListCheck);
    function("question", &question);
    function("savedMessage", &savedMessageFor);
    function("writeErrorMessage", &writeErrorMessageFor);
    function("fileChangedQuestion", &fileChangedQuestionFor);
    function("readErrorMessage", &readErrorMessageFor);
    function("title", &titleFor);
    emscripten::constant("untitled", std::string(kUntitledName));
}
