#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ClientAudio
{
class equip_info;
class equip_status;
} // namespace ClientAudio

/** One hardware unit of the audio server, as the server describes it in its connection reply
    and then in its status replies, with the unit's indicator values and texts.

    @code
    auto unit = Equip::create (info);       // from one equip_info of a granted reply
    unit->applyStatus (status);             // from each equip_status for unit->id
    unit->setIndicator (2, 0.5);            // an INDICATOR value, when its audio plays
    @endcode

    Made with create() once per granted connection and held by std::shared_ptr: by the Session's
    equipMap, by every chain's copy of that map, and by whatever the user interface keeps
    (panels, menus, the watch list). A record lives as long as any holder; it is never reused by
    a later connection.

    Threads: the Session thread makes the record and applies statuses and texts; the audio
    thread stores indicator values (setIndicator never allocates); the message thread reads.
    The vectors are sized when the record is made; the fields above the status are set once,
    before the record is shared. What the status replies rewrite (state, use, preview, price,
    reservations) is written and read only under the record's lock: readers take one
    consistent copy of it through getStatus(). Display texts are copied under the same lock
    (getDisplayText()); indicator values are read whole without it (getIndicator()). */
class Equip
{
public:
    /** The model ids that this client knows, in the order of the model list (params/ModelIds.h).
        Matched as exact, case-sensitive text against a unit's model. */
    static const juce::StringArray models;

    /** The largest number of indicator values a unit record holds; a description that asks
        for more (or for a negative number) is clamped and logged. */
    static constexpr int maxIndicators = 1024;

    /** The number of display texts of every unit. */
    static constexpr int numDisplayTexts = 3;

    /** Values of state. */
    static constexpr int stateReserved = 4, stateFree = 5, stateNone = 6;

    /** Values of inUse. */
    static constexpr int useFree = 0, useElsewhere = 1, useInRack = 2;

    /** The fields that the server's status replies rewrite, as one copy. */
    struct Status
    {
        int state = stateNone;            ///< stateReserved, stateFree, stateNone or another available state
        int inUse = useFree;              ///< useFree, useElsewhere or useInRack
        int preview = 0;                  ///< above 0: preview progress, out of 45000
        float minPerCredit = 0.0f;        ///< price: 60 / minPerCredit credits per hour, 0 when 0
        std::vector<std::pair<int64_t, int64_t>> reservations; ///< (start, end) in ms since 1970-01-01 UTC
    };

    // [any]
    /** True when the model id is one of models (case-sensitive). */
    static bool isKnownModel (const juce::String& model);

    // [network] the Session thread
    /** A new record for one unit of a granted connection reply. Texts that are not valid
        UTF-8 are repaired rather than rejected. */
    static std::shared_ptr<Equip> create (const ClientAudio::equip_info& info);

    /** A new record from plain values, for callers that do not hold a wire message. */
    static std::shared_ptr<Equip> create (int id, const juce::String& model, const juce::String& shortName,
                                          int numIndicators, int numChannels = 2, bool available = true);

    /** Applies one status reply entry for this unit, all fields in one step under the record's
        lock. State and use change only for a known model and are logged when they change; the
        preview, price and reservations are always replaced. */
    void applyStatus (const ClientAudio::equip_status& status);

    /** Stores a display text; an index outside 0 to numDisplayTexts - 1 stores nothing.
        @returns true when stored. */
    bool setDisplayText (int index, const juce::String& text);

    // [audio] and the Session thread
    /** Stores a numeric indicator value; an index outside the record's indicators stores
        nothing. Never allocates or blocks. @returns true when stored. */
    bool setIndicator (int index, double value) noexcept;

    // [any]
    /** An indicator value, or 0 for an index outside the record's indicators. */
    double getIndicator (int index) const noexcept;
    int getNumIndicators() const noexcept { return (int) indicators.size(); }

    /** A copy of a display text, or an empty text for an index out of range. */
    juce::String getDisplayText (int index) const;

    /** A consistent copy of the status fields, as the latest status reply left them. */
    Status getStatus() const;

    /** A copy of the reservations, each (start, end) in ms since 1970-01-01 UTC. */
    std::vector<std::pair<int64_t, int64_t>> getReservations() const;

    //==============================================================================
    int id = 0;
    int spare8 = 0;
    int numChannels = 0;                  ///< 1: a mono unit; anything else: stereo
    bool chainStart = false;              ///< the unit stands in the first row of a server chain
    bool unknownModel = false;            ///< model is not in models: shown as unsupported
    bool available = false;               ///< false: listed as unavailable, cannot be chosen
    juce::String model;
    juce::String manufacturer;
    juce::String category;
    juce::String converter;
    juce::String format;
    juce::String shortName;               ///< the unit key of the unit's host parameters
    juce::String longName;                ///< the name shown in menus
    std::vector<double> indicators;       ///< sized when made; written through setIndicator
    std::vector<juce::String> displayTexts;                   ///< written through setDisplayText

    /** A record with the starting values; create() fills it. */
    Equip() = default;

private:
    void sizeIndicators (int requested);

    mutable juce::CriticalSection fieldLock; // guards displayTexts and status
    Status status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Equip)
};
