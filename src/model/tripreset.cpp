#include "tripreset.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "choicelists.h"

namespace {

// The six inputs as numbers, the percentages as fractions.
struct Inputs {
    Decimal line;
    Decimal ratio;
    Decimal over;
    Decimal under;
    Decimal unbalance;
    Decimal threshold;
};

TripReset tripResetOf(const Inputs& in)
{
    const Decimal nominal = in.ratio * in.line;
    TripReset r;
    r.OverTrip = nominal * in.over;
    r.OverReset = r.OverTrip - (r.OverTrip - nominal) * in.threshold;
    r.UnderTrip = nominal * in.under;
    r.UnderReset = (nominal - r.UnderTrip) * in.threshold + r.UnderTrip;
    r.UnbalanceTrip = nominal * in.unbalance;
    r.UnbalanceReset = r.UnbalanceTrip - in.threshold * r.UnbalanceTrip;
    return r;
}

} // namespace

TripReset ComputeTripReset(const TripResetInputs& in)
{
    // Convert in the order the inputs are listed, so the first empty text is
    // the one reported.
    Inputs numbers;
    numbers.line = Decimal::fromText(in.line);
    numbers.ratio = Decimal::fromText(in.ratio);
    numbers.over = Decimal::fromText(in.over).shifted(2);
    numbers.under = Decimal::fromText(in.under).shifted(2);
    numbers.unbalance = Decimal::fromText(in.unbalance).shifted(2);
    numbers.threshold = Decimal::fromText(in.threshold).shifted(2);
    return tripResetOf(numbers);
}

TripResetInputs tripResetInputsFor(const Configuration& config, int alarm)
{
    const std::array<SettingId, 6> s = tripResetSettings(alarm);
    auto text = [&](std::size_t i) { return setting(s[i]).textIn(config); };
    // The order must match the members of TripResetInputs; all six are strings, so a swap would
    // compile unnoticed.
    return {text(0), text(1), text(2), text(3), text(4), text(5)};
}

namespace {

// The items of the lists the labels read, as numbers, each read from its
// text once; an item that is no number keeps no value.
using ListNumbers = std::array<std::vector<std::optional<Decimal>>, kChoiceListCount>;

ListNumbers readListNumbers()
{
    ListNumbers numbers;
    // Both alarms read the same lists.
    for (const SettingId id : tripResetSettings(0)) {
        const ChoiceList list = *setting(id).list;
        auto& values = numbers[static_cast<std::size_t>(list)];
        values.reserve(choiceItems(list).size());
        for (const std::string& text : choiceItems(list)) {
            try {
                values.push_back(Decimal::fromText(text));
            } catch (const NumberFormatError&) {
                values.emplace_back();
            }
        }
    }
    return numbers;
}

// Read once for every setting (not once per numberOf below).
const ListNumbers& listNumbers()
{
    static const ListNumbers numbers = readListNumbers();
    return numbers;
}

// What Decimal::fromText makes of the text of the setting's item, throwing
// the same NumberFormatError (about the empty text outside the list).
template <SettingId id> Decimal numberOf(const Configuration& config)
{
    const ListNumbers& numbers = listNumbers();
    // A constant setting: its field is read directly, not through its accessor.
    constexpr const Setting& s = setting(id);
    const auto& values = numbers[static_cast<std::size_t>(*s.list)];
    const int index = s.indexIn(config);
    if (index < 0 || static_cast<std::size_t>(index) >= values.size())
        throw NumberFormatError("");
    const std::optional<Decimal>& value = values[static_cast<std::size_t>(index)];
    if (!value)
        throw NumberFormatError(s.textIn(config));
    return *value;
}

template <int alarm> Inputs inputsOf(const Configuration& config)
{
    constexpr std::array<SettingId, 6> s = tripResetSettings(alarm);
    Inputs in;
    in.line = numberOf<s[0]>(config);
    in.ratio = numberOf<s[1]>(config);
    in.over = numberOf<s[2]>(config).shifted(2);
    in.under = numberOf<s[3]>(config).shifted(2);
    in.unbalance = numberOf<s[4]>(config).shifted(2);
    in.threshold = numberOf<s[5]>(config).shifted(2);
    return in;
}

char* put(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// A number right-aligned in five columns (wider ones as they are).
char* putField(char* at, Decimal number, int decimals)
{
    constexpr std::ptrdiff_t width = 5;
    char* end = number.writeFixed(at, decimals);
    if (end - at < width) {
        const std::ptrdiff_t pad = width - (end - at);
        std::memmove(at + pad, at, static_cast<std::size_t>(end - at));
        std::memset(at, ' ', static_cast<std::size_t>(pad));
        end = at + width;
    }
    return end;
}

} // namespace

TripResetText::TripResetText(Decimal trip, Decimal reset)
{
    // The trip alone decides the decimals of both numbers.
    static_assert(kCapacity >= 6 + Decimal::kFixedChars + 11 + Decimal::kFixedChars + 1);
    const int decimals = trip >= Decimal::integer(1000) ? 0 : 1;
    char* at = put(chars_.data(), "Trip: ");
    at = putField(at, trip, decimals);
    at = put(at, "V   Reset: ");
    at = putField(at, reset, decimals);
    *at++ = 'V';
    size_ = static_cast<std::size_t>(at - chars_.data());
}

std::string FormatTripReset(Decimal trip, Decimal reset)
{
    return std::string(TripResetText(trip, reset).view());
}

TripResetLabels formatTripResetLabels(const TripReset& v)
{
    return {
        FormatTripReset(v.OverTrip, v.OverReset),
        FormatTripReset(v.UnderTrip, v.UnderReset),
        FormatTripReset(v.UnbalanceTrip, v.UnbalanceReset),
    };
}

TripResetTexts tripResetTextsFor(const Configuration& config, int alarm)
{
    try {
        const TripReset v = tripResetOf(alarm == 0 ? inputsOf<0>(config) : inputsOf<1>(config));
        return {TripResetText(v.OverTrip, v.OverReset), TripResetText(v.UnderTrip, v.UnderReset),
                TripResetText(v.UnbalanceTrip, v.UnbalanceReset)};
    } catch (const NumberFormatError& e) {
        throw std::runtime_error(std::string(alarmName(alarm)) + ": an index lies outside its list (" + e.what() + ")");
    }
}

TripResetLabels tripResetLabelsFor(const Configuration& config, int alarm)
{
    const TripResetTexts texts = tripResetTextsFor(config, alarm);
    return {std::string(texts[0].view()), std::string(texts[1].view()), std::string(texts[2].view())};
}
