#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "catalogue.h"
#include "configuration.h"
#include "decimal.h"

// Trip and reset voltages of one alarm, on the scale of ratio x line.
struct TripReset {
    Decimal OverTrip;
    Decimal OverReset;
    Decimal UnderTrip;
    Decimal UnderReset;
    Decimal UnbalanceTrip;
    Decimal UnbalanceReset;
};

// The six inputs as the drop-downs show them.
struct TripResetInputs {
    std::string line;
    std::string ratio;
    std::string over;
    std::string under;
    std::string unbalance;
    std::string threshold;
};

// Throws NumberFormatError when a text does not convert (an empty selection).
TripReset ComputeTripReset(const TripResetInputs& inputs);

// The six settings the labels of alarm `alarm` (0 for Alarm1, 1 for Alarm2)
// are computed from, in the order of TripResetInputs.
constexpr std::array<SettingId, 6> tripResetSettings(int alarm)
{
    return {SettingId::LineACIndex,
            SettingId::PTIndex,
            alarmSetting(alarm, AlarmField::OverIndex),
            alarmSetting(alarm, AlarmField::UnderIndex),
            alarmSetting(alarm, AlarmField::UnbalanceIndex),
            alarmSetting(alarm, AlarmField::ResetThresholdIndex)};
}

// The inputs as the record holds them: the choice-list items at its indexes.
TripResetInputs tripResetInputsFor(const Configuration& config, int alarm);

// "Trip: 528.0V   Reset: 523.2V"; no decimals once the trip reaches 1000.
std::string FormatTripReset(Decimal trip, Decimal reset);

// The same text in place, without a string of its own: a fleet's sheets
// print millions.
class TripResetText {
public:
    static constexpr std::size_t kCapacity = 64;

    TripResetText() = default;
    TripResetText(Decimal trip, Decimal reset);
    std::string_view view() const { return {chars_.data(), size_}; }

private:
    std::array<char, kCapacity> chars_{};
    std::size_t size_ = 0;
};

// The three label texts of one alarm: over, under, unbalance.
struct TripResetLabels {
    std::string over;
    std::string under;
    std::string unbalance;
};
TripResetLabels formatTripResetLabels(const TripReset& values);

// The labels of one alarm from the record's indexes, for callers without
// drop-downs. Throws std::runtime_error naming the alarm ("Alarm1: ...") when
// an index lies outside its list.
TripResetLabels tripResetLabelsFor(const Configuration& config, int alarm);

// The same three texts in place (over, under, unbalance); throws as
// tripResetLabelsFor does.
using TripResetTexts = std::array<TripResetText, 3>;
TripResetTexts tripResetTextsFor(const Configuration& config, int alarm);
