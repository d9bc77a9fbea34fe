#include "tripreset.h"

#include <stdexcept>

#include "choicelists.h"

TripReset ComputeTripReset(const TripResetInputs& in)
{
    // Convert in the order the inputs are listed, so the first empty text is
    // the one reported.
    const Decimal line = Decimal::fromText(in.line);
    const Decimal ratio = Decimal::fromText(in.ratio);
    const Decimal over = Decimal::fromText(in.over).shifted(2);
    const Decimal under = Decimal::fromText(in.under).shifted(2);
    const Decimal unbalance = Decimal::fromText(in.unbalance).shifted(2);
    const Decimal threshold = Decimal::fromText(in.threshold).shifted(2);

    const Decimal nominal = ratio * line;
    TripReset r;
    r.OverTrip = nominal * over;
    r.OverReset = r.OverTrip - (r.OverTrip - nominal) * threshold;
    r.UnderTrip = nominal * under;
    r.UnderReset = (nominal - r.UnderTrip) * threshold + r.UnderTrip;
    r.UnbalanceTrip = nominal * unbalance;
    r.UnbalanceReset = r.UnbalanceTrip - threshold * r.UnbalanceTrip;
    return r;
}

std::array<SettingId, 6> tripResetSettings(int alarm)
{
    return {SettingId::LineACIndex,
            SettingId::PTIndex,
            alarmSetting(alarm, AlarmField::OverIndex),
            alarmSetting(alarm, AlarmField::UnderIndex),
            alarmSetting(alarm, AlarmField::UnbalanceIndex),
            alarmSetting(alarm, AlarmField::ResetThresholdIndex)};
}

TripResetInputs tripResetInputsFor(const Configuration& config, int alarm)
{
    const std::array<SettingId, 6> s = tripResetSettings(alarm);
    auto text = [&](std::size_t i) { return setting(s[i]).textIn(config); };
    return {text(0), text(1), text(2), text(3), text(4), text(5)};
}

namespace {

// A number right-aligned in five columns (wider ones as they are).
void appendField(std::string& text, const std::string& number)
{
    if (number.size() < 5)
        text.append(5 - number.size(), ' ');
    text.append(number);
}

} // namespace

std::string FormatTripReset(Decimal trip, Decimal reset)
{
    // The trip alone decides the decimals of both numbers. Made in one
    // string: a sheet prints six of these, a fleet's sheets millions.
    const int decimals = trip >= Decimal::integer(1000) ? 0 : 1;
    std::string text;
    text.reserve(32);
    text.append("Trip: ");
    appendField(text, trip.toFixed(decimals));
    text.append("V   Reset: ");
    appendField(text, reset.toFixed(decimals));
    text += 'V';
    return text;
}

TripResetLabels formatTripResetLabels(const TripReset& v)
{
    return {
        FormatTripReset(v.OverTrip, v.OverReset),
        FormatTripReset(v.UnderTrip, v.UnderReset),
        FormatTripReset(v.UnbalanceTrip, v.UnbalanceReset),
    };
}

TripResetLabels tripResetLabelsFor(const Configuration& config, int alarm)
{
    try {
        return formatTripResetLabels(ComputeTripReset(tripResetInputsFor(config, alarm)));
    } catch (const NumberFormatError& e) {
        throw std::runtime_error(std::string(alarmName(alarm)) + ": an index lies outside its list (" + e.what() + ")");
    }
}
