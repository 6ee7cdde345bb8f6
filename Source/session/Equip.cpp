/*
 * Builds unit records from server descriptions and keeps them current: create fills the
 * descriptive fields and sizes the vectors, then applyStatus swaps in each status reply while the
 * setters store texts and indicator values. Status and display texts pass through fieldLock and
 * leave as copies. Indicators bypass the lock, one element at a time, which relies on their vector
 * keeping its size and storage once the record is shared.
 */
#include "session/Equip.h"

#include "ClientAudioMsgs.h"
#include "session/EquipTexts.h"
#include "log/LogText.h"
#include "params/ModelIds.h"

#include <limits>

// Turns each entry of the model list into text, so a unit's model must match the identifier as it
// is spelled there.
#define TESSIVAR_MODEL_NAME(id) #id,
const juce::StringArray Equip::models { TESSIVAR_EQUIPMENT_MODELS (TESSIVAR_MODEL_NAME) };
#undef TESSIVAR_MODEL_NAME

namespace
{
/** Narrows like the hardware does, without the undefined behaviour of converting a double
    beyond the float range: such values become infinities. */
float narrowToFloat (double value) noexcept
{
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    // NaN fails both comparisons and stays NaN through the cast; 1e39 lies above the largest
    // float, about 3.4e38, and becomes infinity.
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return (float) value;
}
} // namespace

bool Equip::isKnownModel (const juce::String& model)
{
    // The false keeps the search case-sensitive, so an id that differs only in case counts as
    // unknown.
    return models.indexOf (model, false) >= 0;
}

std::shared_ptr<Equip> Equip::create (const ClientAudio::equip_info& info)
{
    auto unit = std::make_shared<Equip>();
    unit->id = info.equip_id();
    unit->spare8 = info.spare_8();
    unit->numChannels = info.num_channels();
    unit->available = info.available();
    unit->model = LogText::fromUntrustedUTF8 (info.model());
    unit->manufacturer = LogText::fromUntrustedUTF8 (info.manufacturer());
    unit->category = LogText::fromUntrustedUTF8 (info.category());
    unit->converter = LogText::fromUntrustedUTF8 (info.converter());
    unit->format = LogText::fromUntrustedUTF8 (info.format());
    unit->shortName = LogText::fromUntrustedUTF8 (info.short_name());
    unit->longName = LogText::fromUntrustedUTF8 (info.long_name());
    // Must follow shortName, because the clamping message names the unit by it.
    unit->sizeIndicators (info.num_indicators());
    unit->displayTexts.assign ((size_t) numDisplayTexts, juce::String (EquipTexts::defaultDisplayText));
    // Decided once here; applyStatus relies on it to leave state and use alone for such a unit.
    unit->unknownModel = ! isKnownModel (unit->model);
    return unit;
}

std::shared_ptr<Equip> Equip::create (int id, const juce::String& model, const juce::String& shortName,
                                      int numIndicators, int numChannels, bool available)
{
    auto unit = std::make_shared<Equip>();
    unit->id = id;
    unit->numChannels = numChannels;
    unit->available = available;
    unit->model = model;
    unit->shortName = shortName;
    unit->sizeIndicators (numIndicators);
    unit->displayTexts.assign ((size_t) numDisplayTexts, juce::String (EquipTexts::defaultDisplayText));
    unit->unknownModel = ! isKnownModel (model);
    return unit;
}

void Equip::sizeIndicators (int requested)
{
    // A request for 5000 becomes 1024 and one for -3 becomes 0, so the conversion to size_t below
    // cannot wrap round.
    const int count = juce::jlimit (0, maxIndicators, requested);
    if (count != requested)
        juce::Logger::writeToLog (juce::String (EquipTexts::indicatorsClampedPrefix) + LogText::escape (shortName)
                                  + EquipTexts::indicatorsClampedCount + juce::String (requested)
                                  + EquipTexts::indicatorsClampedTo + juce::String (count));
    indicators.assign ((size_t) count, 0.0);
}

void Equip::applyStatus (const ClientAudio::equip_status& reply)
{
    // Filled before the lock is taken, so readers do not wait while the reservations are allocated
    // and copied.
    Status next;
    next.preview = reply.preview();
    next.minPerCredit = narrowToFloat (reply.min_per_credit());
    next.reservations.reserve ((size_t) reply.reservations_size());
    for (const auto& r : reply.reservations())
        next.reservations.emplace_back ((int64_t) r.start_ms(), (int64_t) r.end_ms());

    bool changed = false;
    {
        const juce::ScopedLock sl (fieldLock);
        // Starts from the held values, so the swap below keeps them when the model is unknown or
        // neither value differs.
        next.state = status.state;
        next.inUse = status.inUse;
        if (! unknownModel && ((int) reply.state() != status.state || (int) reply.in_use() != status.inUse))
        {
            next.state = (int) reply.state();
            next.inUse = (int) reply.in_use();
            changed = true;
        }
        // Readers get either the whole old status or the whole new one. The old reservations are
        // freed with next on return, after the lock has been released.
        std::swap (status, next);
    }

    // `next` now holds the old reservations; the logged values are the new ones.
    if (changed)
        juce::Logger::writeToLog (juce::String (EquipTexts::statusSetPrefix) + LogText::escape (shortName)
                                  + EquipTexts::statusSetState + juce::String ((int) reply.state())
                                  + EquipTexts::statusSetInUse + juce::String ((int) reply.in_use()));
}

bool Equip::setDisplayText (int index, const juce::String& text)
{
    const juce::ScopedLock sl (fieldLock);
    if (index < 0 || index >= (int) displayTexts.size())
        return false;
    displayTexts[(size_t) index] = text;
    return true;
}

bool Equip::setIndicator (int index, double value) noexcept
{
    // The size is read without the lock, which holds only while nothing resizes the vector.
    if (index < 0 || index >= (int) indicators.size())
        return false;

    // One whole double; the panels read it without a lock.
    __atomic_store (&indicators[(size_t) index], &value, __ATOMIC_RELAXED);
    return true;
}

double Equip::getIndicator (int index) const noexcept
{
    if (index < 0 || index >= (int) indicators.size())
        return 0.0;

    double value;
    // Matches the store in setIndicator: the value is never half written, but relaxed order
    // promises nothing about how updates to different indicators appear relative to each other.
    __atomic_load (&indicators[(size_t) index], &value, __ATOMIC_RELAXED);
    return value;
}

juce::String Equip::getDisplayText (int index) const
{
    const juce::ScopedLock sl (fieldLock);
    if (index < 0 || index >= (int) displayTexts.size())
        return {};
    // The copy is made before the lock is released, so a concurrent setDisplayText cannot change
    // the text midway.
    return displayTexts[(size_t) index];
}

Equip::Status Equip::getStatus() const
{
    const juce::ScopedLock sl (fieldLock);
    return status;
}

std::vector<std::pair<int64_t, int64_t>> Equip::getReservations() const
{
    const juce::ScopedLock sl (fieldLock);
    // Copies the list alone; a caller that also needs state or price from the same reply has to
    // use getStatus, since two separate calls may straddle an update.
    return status.reservations;
}
