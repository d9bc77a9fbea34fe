#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "choicelists.h"
#include "configuration.h"

// The one table of the record's facts about every setting: its name, the
// list behind an index, where the settings file keeps it and which switches
// hold it. The switch encoding, the file layout, the sheet, the trip/reset
// inputs and om7tool take these facts from here; how the window shows a
// setting is the window's own table (src/ui/pages/pagecontrols).

// Every field of the record, alarm fields once per alarm, in declaration
// order. Each alarm's fifteen fields follow the order of AlarmField.
enum class SettingId : std::uint8_t {
    CTIndex,
    PTIndex,
    LineACIndex,
    CurrentDmdIndex,
    PowerDmdIndex,
    Hz50,
    FixedWindow,
    ModeOM7K,
    PhaseABC,
    NetworkProgrammable,
    Wire3,
    ResetEnergyEnabled,
    VarSignNegative,
    Alarm1CurrentLoss,
    Alarm1Overvoltage,
    Alarm1Undervoltage,
    Alarm1VoltageLoss,
    Alarm1VoltageReversal,
    Alarm1VoltageUnbalance,
    Alarm1DelayIndex,
    Alarm1ResetDelayIndex,
    Alarm1ResetThresholdIndex,
    Alarm1OverIndex,
    Alarm1UnderIndex,
    Alarm1UnbalanceIndex,
    Alarm1Enabled,
    Alarm1Latched,
    Alarm1Mode1,
    Alarm2CurrentLoss,
    Alarm2Overvoltage,
    Alarm2Undervoltage,
    Alarm2VoltageLoss,
    Alarm2VoltageReversal,
    Alarm2VoltageUnbalance,
    Alarm2DelayIndex,
    Alarm2ResetDelayIndex,
    Alarm2ResetThresholdIndex,
    Alarm2OverIndex,
    Alarm2UnderIndex,
    Alarm2UnbalanceIndex,
    Alarm2Enabled,
    Alarm2Latched,
    Alarm2Mode1,
    InputSync,
    OutputPulse,
    DemandSyncInput,
    PulseParamIndex,
    PulseRateIndex,
    LSParamIndex,
    LSShedIndex,
    LSRestoreIndex,
    Version104,
    KiloUnits,
    MegaUnits,
};

inline constexpr std::size_t kSettingCount = 54;
// The settings file holds every setting at its fileOffset, in this many bytes.
inline constexpr std::size_t kFileBytes = 76;
static_assert(static_cast<std::size_t>(SettingId::MegaUnits) + 1 == kSettingCount);

constexpr std::size_t indexOf(SettingId id)
{
    return static_cast<std::size_t>(id);
}

// The fields of one alarm, in the order AlarmSettings declares them.
enum class AlarmField : std::uint8_t {
    CurrentLoss,
    Overvoltage,
    Undervoltage,
    VoltageLoss,
    VoltageReversal,
    VoltageUnbalance,
    DelayIndex,
    ResetDelayIndex,
    ResetThresholdIndex,
    OverIndex,
    UnderIndex,
    UnbalanceIndex,
    Enabled,
    Latched,
    Mode1,
};

inline constexpr int kAlarmFieldCount = 15;

// The setting `field` of alarm `alarm` (0 for Alarm1, 1 for Alarm2).
constexpr SettingId alarmSetting(int alarm, AlarmField field)
{
    return static_cast<SettingId>(indexOf(SettingId::Alarm1CurrentLoss) +
                                  static_cast<std::size_t>(alarm * kAlarmFieldCount + static_cast<int>(field)));
}

// The alarm (0 or 1) a setting belongs to, or none.
constexpr std::optional<int> alarmOf(SettingId id)
{
    const auto first = indexOf(SettingId::Alarm1CurrentLoss);
    const auto at = indexOf(id);
    if (at < first || at >= first + 2 * kAlarmFieldCount)
        return std::nullopt;
    return static_cast<int>((at - first) / kAlarmFieldCount);
}

// "Alarm1", "Alarm2", as the record names the two alarms.
constexpr std::string_view alarmName(int alarm)
{
    return alarm == 0 ? "Alarm1" : "Alarm2";
}

enum class SettingKind {
    Index,   // a position in a choice list
    Boolean, // a byte; any non-zero value counts as true
};

// One run of adjacent switches of one select position.
struct SwitchRun {
    int position = 0;    // select position 1..15
    int firstSwitch = 0; // 1..8
    int width = 0;       // number of switches
    // Index: the bit of the index held by firstSwitch; the run holds the
    // next `width` bits from there.
    int lowBit = 0;
    // Index: the one switch is ON when the index reaches 1 << lowBit
    // (signed), not by that bit alone. The ninth bits of CT and PT are set
    // this way, which differs from the bit only for an index outside its list.
    bool atLeast = false;
    // Boolean: what the ON position stands for. Many settings are stored
    // inverted (ON stands for 4-wire, 60 Hz, CBA, ...).
    bool onMeansTrue = true;

    constexpr bool holds(int pos, int switchNumber) const
    {
        return pos == position && switchNumber >= firstSwitch && switchNumber < firstSwitch + width;
    }
};

// The runs of one setting. No setting is split over more than two places; a
// third run is refused when the table is compiled (and with a length_error
// where a table is made at run time), never written past the end.
class SwitchRuns {
public:
    static constexpr std::size_t kCapacity = 2;

    constexpr SwitchRuns() = default;
    constexpr SwitchRuns(std::initializer_list<SwitchRun> runs)
    {
        if (runs.size() > kCapacity)
            throw std::length_error("a setting is held by at most two runs of switches");
        for (const SwitchRun& run : runs)
            runs_[count_++] = run;
    }

    constexpr const SwitchRun* begin() const { return runs_.data(); }
    constexpr const SwitchRun* end() const { return runs_.data() + count_; }
    constexpr std::size_t size() const { return count_; }
    constexpr bool empty() const { return count_ == 0; }
    constexpr const SwitchRun& front() const { return runs_[0]; }

private:
    std::array<SwitchRun, kCapacity> runs_{};
    std::size_t count_ = 0;
};

// How a setting without switches of its own comes out of a decode.
enum class Decoded {
    FromSwitches, // read from its runs
    Kept,         // keeps its value (Version104)
    NotKiloUnits, // the negation of KiloUnits (MegaUnits)
};

// Where a setting lives in a record: its index or its Boolean byte.
struct FieldRef {
    std::int16_t* index = nullptr;
    std::uint8_t* flag = nullptr;

    constexpr FieldRef(std::int16_t* i) : index(i) {}
    constexpr FieldRef(std::uint8_t* f) : flag(f) {}
};

using FieldAccess = FieldRef (*)(Configuration&);

// The accessor of the field at the end of a path of members:
// fieldAt<&Configuration::CTIndex>, fieldAt<&Configuration::Alarm1, &AlarmSettings::OverIndex>.
template <auto... path> constexpr FieldRef fieldAt(Configuration& c)
{
    // c.*path1.*path2...
    return &(c.*....*path);
}

struct Setting {
    SettingId id;
    std::string_view name; // as the record names it: "CTIndex", "Alarm1.OverIndex"
    // The list behind an index; a Boolean has none.
    std::optional<ChoiceList> list{};
    FieldAccess field = nullptr;
    int fileOffset = 0; // in the settings file: 2 bytes for an index, 1 for a Boolean
    SwitchRuns runs{};
    Decoded decoded = Decoded::FromSwitches;

    constexpr SettingKind kind() const { return list ? SettingKind::Index : SettingKind::Boolean; }
    constexpr int fileWidth() const { return list ? 2 : 1; }

    std::int16_t& indexIn(Configuration& c) const { return *field(c).index; }
    std::int16_t indexIn(const Configuration& c) const { return *field(const_cast<Configuration&>(c)).index; }
    std::uint8_t& flagIn(Configuration& c) const { return *field(c).flag; }
    std::uint8_t flagIn(const Configuration& c) const { return *field(const_cast<Configuration&>(c)).flag; }

    // The selected item's text, or the empty text outside the list.
    std::string textIn(const Configuration& c) const { return choiceText(*list, indexIn(c)); }
};

// The table itself stands here, in the header, so that the walks over it
// (forEachSetting below) compile to straight code.
namespace catalogue {

constexpr bool kDirect = true;    // ON stands for true
constexpr bool kInverted = false; // ON stands for false

constexpr SwitchRun flag(int position, int switchNumber, bool onMeansTrue)
{
    return {.position = position, .firstSwitch = switchNumber, .width = 1, .onMeansTrue = onMeansTrue};
}

constexpr SwitchRun bits(int position, int firstSwitch, int width, int lowBit = 0)
{
    return {.position = position, .firstSwitch = firstSwitch, .width = width, .lowBit = lowBit};
}

constexpr SwitchRun atLeast(int position, int switchNumber, int lowBit)
{
    return {.position = position, .firstSwitch = switchNumber, .width = 1, .lowBit = lowBit, .atLeast = true};
}

using Id = SettingId;
using List = ChoiceList;
using C = Configuration;
using A = AlarmSettings;

// One row per field of the record, in its declaration order; the file
// offsets are the settings file's, which orders a few fields differently.
// clang-format off
inline constexpr std::array<Setting, kSettingCount> kSettings = {{
    // The transformer indexes have their ninth bit on position 1.
    {.id = Id::CTIndex, .name = "CTIndex", .list = List::CT,
     .field = fieldAt<&C::CTIndex>, .fileOffset = 0, .runs = {bits(3, 1, 8), atLeast(1, 8, 8)}},
    {.id = Id::PTIndex, .name = "PTIndex", .list = List::PT,
     .field = fieldAt<&C::PTIndex>, .fileOffset = 2, .runs = {bits(2, 1, 8), atLeast(1, 7, 8)}},
    {.id = Id::LineACIndex, .name = "LineACIndex", .list = List::LineAC,
     .field = fieldAt<&C::LineACIndex>, .fileOffset = 4, .runs = {bits(1, 3, 4)}},
    {.id = Id::CurrentDmdIndex, .name = "CurrentDmdIndex", .list = List::Demand,
     .field = fieldAt<&C::CurrentDmdIndex>, .fileOffset = 7, .runs = {bits(4, 6, 3)}},
    {.id = Id::PowerDmdIndex, .name = "PowerDmdIndex", .list = List::Demand,
     .field = fieldAt<&C::PowerDmdIndex>, .fileOffset = 9, .runs = {bits(4, 3, 3)}},
    {.id = Id::Hz50, .name = "Hz50",
     .field = fieldAt<&C::Hz50>, .fileOffset = 6, .runs = {flag(1, 2, kInverted)}},
    {.id = Id::FixedWindow, .name = "FixedWindow",
     .field = fieldAt<&C::FixedWindow>, .fileOffset = 11, .runs = {flag(4, 2, kDirect)}},
    {.id = Id::ModeOM7K, .name = "ModeOM7K",
     .field = fieldAt<&C::ModeOM7K>, .fileOffset = 12, .runs = {flag(12, 8, kDirect)}},
    {.id = Id::PhaseABC, .name = "PhaseABC",
     .field = fieldAt<&C::PhaseABC>, .fileOffset = 13, .runs = {flag(4, 1, kInverted)}},
    {.id = Id::NetworkProgrammable, .name = "NetworkProgrammable",
     .field = fieldAt<&C::NetworkProgrammable>, .fileOffset = 14, .runs = {flag(12, 7, kDirect)}},
    {.id = Id::Wire3, .name = "Wire3",
     .field = fieldAt<&C::Wire3>, .fileOffset = 15, .runs = {flag(1, 1, kInverted)}},
    {.id = Id::ResetEnergyEnabled, .name = "ResetEnergyEnabled",
     .field = fieldAt<&C::ResetEnergyEnabled>, .fileOffset = 16, .runs = {flag(5, 1, kDirect)}},
    {.id = Id::VarSignNegative, .name = "VarSignNegative",
     .field = fieldAt<&C::VarSignNegative>, .fileOffset = 17, .runs = {flag(5, 6, kInverted)}},
    // Alarm1 holds positions 6, 8 and 9 and switches 1-3 of position 12; its
    // overvoltage level is split: bit 0 on the delay word, bits 1-2 on the
    // level word. In the file its voltage reversal comes before its voltage loss.
    {.id = Id::Alarm1CurrentLoss, .name = "Alarm1.CurrentLoss",
     .field = fieldAt<&C::Alarm1, &A::CurrentLoss>, .fileOffset = 18, .runs = {flag(6, 8, kDirect)}},
    {.id = Id::Alarm1Overvoltage, .name = "Alarm1.Overvoltage",
     .field = fieldAt<&C::Alarm1, &A::Overvoltage>, .fileOffset = 19, .runs = {flag(6, 3, kDirect)}},
    {.id = Id::Alarm1Undervoltage, .name = "Alarm1.Undervoltage",
     .field = fieldAt<&C::Alarm1, &A::Undervoltage>, .fileOffset = 20, .runs = {flag(6, 4, kDirect)}},
    {.id = Id::Alarm1VoltageLoss, .name = "Alarm1.VoltageLoss",
     .field = fieldAt<&C::Alarm1, &A::VoltageLoss>, .fileOffset = 22, .runs = {flag(6, 5, kDirect)}},
    {.id = Id::Alarm1VoltageReversal, .name = "Alarm1.VoltageReversal",
     .field = fieldAt<&C::Alarm1, &A::VoltageReversal>, .fileOffset = 21, .runs = {flag(6, 7, kDirect)}},
    {.id = Id::Alarm1VoltageUnbalance, .name = "Alarm1.VoltageUnbalance",
     .field = fieldAt<&C::Alarm1, &A::VoltageUnbalance>, .fileOffset = 23, .runs = {flag(6, 6, kDirect)}},
    {.id = Id::Alarm1DelayIndex, .name = "Alarm1.DelayIndex", .list = List::AlarmDelay,
     .field = fieldAt<&C::Alarm1, &A::DelayIndex>, .fileOffset = 24, .runs = {bits(8, 2, 3)}},
    {.id = Id::Alarm1ResetDelayIndex, .name = "Alarm1.ResetDelayIndex", .list = List::ResetDelay,
     .field = fieldAt<&C::Alarm1, &A::ResetDelayIndex>, .fileOffset = 26, .runs = {bits(8, 5, 3)}},
    {.id = Id::Alarm1ResetThresholdIndex, .name = "Alarm1.ResetThresholdIndex", .list = List::ResetThreshold,
     .field = fieldAt<&C::Alarm1, &A::ResetThresholdIndex>, .fileOffset = 28, .runs = {bits(12, 1, 3)}},
    {.id = Id::Alarm1OverIndex, .name = "Alarm1.OverIndex", .list = List::OverDetect,
     .field = fieldAt<&C::Alarm1, &A::OverIndex>, .fileOffset = 30, .runs = {bits(8, 8, 1), bits(9, 1, 2, 1)}},
    {.id = Id::Alarm1UnderIndex, .name = "Alarm1.UnderIndex", .list = List::UnderDetect,
     .field = fieldAt<&C::Alarm1, &A::UnderIndex>, .fileOffset = 32, .runs = {bits(9, 3, 3)}},
    {.id = Id::Alarm1UnbalanceIndex, .name = "Alarm1.UnbalanceIndex", .list = List::Unbalance,
     .field = fieldAt<&C::Alarm1, &A::UnbalanceIndex>, .fileOffset = 34, .runs = {bits(9, 6, 3)}},
    {.id = Id::Alarm1Enabled, .name = "Alarm1.Enabled",
     .field = fieldAt<&C::Alarm1, &A::Enabled>, .fileOffset = 36, .runs = {flag(8, 1, kDirect)}},
    {.id = Id::Alarm1Latched, .name = "Alarm1.Latched",
     .field = fieldAt<&C::Alarm1, &A::Latched>, .fileOffset = 37, .runs = {flag(6, 2, kDirect)}},
    {.id = Id::Alarm1Mode1, .name = "Alarm1.Mode1",
     .field = fieldAt<&C::Alarm1, &A::Mode1>, .fileOffset = 38, .runs = {flag(6, 1, kInverted)}},
    // Alarm2 as Alarm1, on positions 7, 10 and 11 and switches 4-6 of position 12.
    {.id = Id::Alarm2CurrentLoss, .name = "Alarm2.CurrentLoss",
     .field = fieldAt<&C::Alarm2, &A::CurrentLoss>, .fileOffset = 39, .runs = {flag(7, 8, kDirect)}},
    {.id = Id::Alarm2Overvoltage, .name = "Alarm2.Overvoltage",
     .field = fieldAt<&C::Alarm2, &A::Overvoltage>, .fileOffset = 40, .runs = {flag(7, 3, kDirect)}},
    {.id = Id::Alarm2Undervoltage, .name = "Alarm2.Undervoltage",
     .field = fieldAt<&C::Alarm2, &A::Undervoltage>, .fileOffset = 41, .runs = {flag(7, 4, kDirect)}},
    {.id = Id::Alarm2VoltageLoss, .name = "Alarm2.VoltageLoss",
     .field = fieldAt<&C::Alarm2, &A::VoltageLoss>, .fileOffset = 43, .runs = {flag(7, 5, kDirect)}},
    {.id = Id::Alarm2VoltageReversal, .name = "Alarm2.VoltageReversal",
     .field = fieldAt<&C::Alarm2, &A::VoltageReversal>, .fileOffset = 42, .runs = {flag(7, 7, kDirect)}},
    {.id = Id::Alarm2VoltageUnbalance, .name = "Alarm2.VoltageUnbalance",
     .field = fieldAt<&C::Alarm2, &A::VoltageUnbalance>, .fileOffset = 44, .runs = {flag(7, 6, kDirect)}},
    {.id = Id::Alarm2DelayIndex, .name = "Alarm2.DelayIndex", .list = List::AlarmDelay,
     .field = fieldAt<&C::Alarm2, &A::DelayIndex>, .fileOffset = 45, .runs = {bits(10, 2, 3)}},
    {.id = Id::Alarm2ResetDelayIndex, .name = "Alarm2.ResetDelayIndex", .list = List::ResetDelay,
     .field = fieldAt<&C::Alarm2, &A::ResetDelayIndex>, .fileOffset = 47, .runs = {bits(10, 5, 3)}},
    {.id = Id::Alarm2ResetThresholdIndex, .name = "Alarm2.ResetThresholdIndex", .list = List::ResetThreshold,
     .field = fieldAt<&C::Alarm2, &A::ResetThresholdIndex>, .fileOffset = 49, .runs = {bits(12, 4, 3)}},
    {.id = Id::Alarm2OverIndex, .name = "Alarm2.OverIndex", .list = List::OverDetect,
     .field = fieldAt<&C::Alarm2, &A::OverIndex>, .fileOffset = 51, .runs = {bits(10, 8, 1), bits(11, 1, 2, 1)}},
    {.id = Id::Alarm2UnderIndex, .name = "Alarm2.UnderIndex", .list = List::UnderDetect,
     .field = fieldAt<&C::Alarm2, &A::UnderIndex>, .fileOffset = 53, .runs = {bits(11, 3, 3)}},
    {.id = Id::Alarm2UnbalanceIndex, .name = "Alarm2.UnbalanceIndex", .list = List::Unbalance,
     .field = fieldAt<&C::Alarm2, &A::UnbalanceIndex>, .fileOffset = 55, .runs = {bits(11, 6, 3)}},
    {.id = Id::Alarm2Enabled, .name = "Alarm2.Enabled",
     .field = fieldAt<&C::Alarm2, &A::Enabled>, .fileOffset = 57, .runs = {flag(10, 1, kDirect)}},
    {.id = Id::Alarm2Latched, .name = "Alarm2.Latched",
     .field = fieldAt<&C::Alarm2, &A::Latched>, .fileOffset = 58, .runs = {flag(7, 2, kDirect)}},
    {.id = Id::Alarm2Mode1, .name = "Alarm2.Mode1",
     .field = fieldAt<&C::Alarm2, &A::Mode1>, .fileOffset = 59, .runs = {flag(7, 1, kInverted)}},
    {.id = Id::InputSync, .name = "InputSync",
     .field = fieldAt<&C::InputSync>, .fileOffset = 60, .runs = {flag(5, 7, kInverted)}},
    {.id = Id::OutputPulse, .name = "OutputPulse",
     .field = fieldAt<&C::OutputPulse>, .fileOffset = 61, .runs = {flag(13, 1, kInverted)}},
    // The demand calculation is the last byte of the file.
    {.id = Id::DemandSyncInput, .name = "DemandSyncInput",
     .field = fieldAt<&C::DemandSyncInput>, .fileOffset = 75, .runs = {flag(5, 8, kInverted)}},
    {.id = Id::PulseParamIndex, .name = "PulseParamIndex", .list = List::PulseParam,
     .field = fieldAt<&C::PulseParamIndex>, .fileOffset = 62, .runs = {bits(13, 2, 3)}},
    {.id = Id::PulseRateIndex, .name = "PulseRateIndex", .list = List::PulseRate,
     .field = fieldAt<&C::PulseRateIndex>, .fileOffset = 64, .runs = {bits(15, 5, 4)}},
    {.id = Id::LSParamIndex, .name = "LSParamIndex", .list = List::LSParam,
     .field = fieldAt<&C::LSParamIndex>, .fileOffset = 66, .runs = {bits(15, 1, 4)}},
    // The load levels: bits 0-3 on position 14, bits 4-5 in place on position 13.
    {.id = Id::LSShedIndex, .name = "LSShedIndex", .list = List::LSLevel,
     .field = fieldAt<&C::LSShedIndex>, .fileOffset = 68, .runs = {bits(14, 1, 4), bits(13, 5, 2, 4)}},
    {.id = Id::LSRestoreIndex, .name = "LSRestoreIndex", .list = List::LSLevel,
     .field = fieldAt<&C::LSRestoreIndex>, .fileOffset = 70, .runs = {bits(14, 5, 4), bits(13, 7, 2, 4)}},
    // No switch holds the version; the mega units are the negation of the kilo units.
    {.id = Id::Version104, .name = "Version104",
     .field = fieldAt<&C::Version104>, .fileOffset = 72, .decoded = Decoded::Kept},
    {.id = Id::KiloUnits, .name = "KiloUnits",
     .field = fieldAt<&C::KiloUnits>, .fileOffset = 73, .runs = {flag(5, 2, kInverted)}},
    {.id = Id::MegaUnits, .name = "MegaUnits",
     .field = fieldAt<&C::MegaUnits>, .fileOffset = 74, .decoded = Decoded::NotKiloUnits},
}};
// clang-format on

constexpr bool rowsFollowTheirIds()
{
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (indexOf(kSettings[i].id) != i)
            return false;
    return true;
}
static_assert(rowsFollowTheirIds(), "a row stands where its SettingId says");

// Every byte of the file belongs to exactly one field.
constexpr bool offsetsTileTheFile()
{
    std::array<int, kFileBytes> owners{};
    for (const Setting& s : kSettings) {
        for (int b = s.fileOffset; b < s.fileOffset + s.fileWidth(); ++b) {
            if (b < 0 || b >= static_cast<int>(kFileBytes))
                return false;
            ++owners[static_cast<std::size_t>(b)];
        }
    }
    for (int owner : owners)
        if (owner != 1)
            return false;
    return true;
}
static_assert(offsetsTileTheFile(), "the file offsets cover bytes 0 to 75 once each");

// The number of members of an aggregate: a field added to the record
// without its row here does not compile.
struct AnyMember {
    template <class T> constexpr operator T() const;
};
template <class T, class... Members> constexpr std::size_t memberCount()
{
    if constexpr (requires { T{Members{}..., AnyMember{}}; })
        return memberCount<T, Members..., AnyMember>();
    else
        return sizeof...(Members);
}
static_assert(memberCount<AlarmSettings>() == kAlarmFieldCount, "every field of an alarm has its AlarmField");
static_assert(memberCount<Configuration>() == kSettingCount - 2 * kAlarmFieldCount + 2,
              "every field of the record has its row");

} // namespace catalogue

// Every setting, in the order of SettingId.
constexpr std::span<const Setting, kSettingCount> settings()
{
    return catalogue::kSettings;
}

// Calls `f.operator()<I>()` for every setting's index I in the order of
// SettingId, so that `settings()[I]` is known when compiled: the encoder, the
// decoder and the file layout walk the table this way and compile to
// straight code, as if written out field by field. (The index, not the row
// itself, is the template argument: clang before 16 takes no reference to an
// array element as one.)
template <class F> constexpr void forEachSetting(F&& f)
{
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (f.template operator()<I>(), ...);
    }
    (std::make_index_sequence<kSettingCount>{});
}

constexpr const Setting& setting(SettingId id)
{
    return catalogue::kSettings[indexOf(id)];
}

// The setting of that record name ("Alarm1.OverIndex"), or nullptr: for
// names typed by a user.
const Setting* findSetting(std::string_view name);

// The setting one of whose runs holds switch `switchNumber` (1..8) of select
// position `position`, or nullptr: position 0 and the settingless switches.
const Setting* switchOwner(int position, int switchNumber);

// Switches 3 to 5 of position 5 carry no setting; they stay OFF.
bool isSettinglessSwitch(int position, int switchNumber);
