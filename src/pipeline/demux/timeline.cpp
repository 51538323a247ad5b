#include "pipeline/demux/timeline.h"

#include <algorithm>
#include <cstdlib>

namespace ombrix {
namespace {

constexpr std::int64_t kTicksPerMs = 90;

// Datagrams that overtook each other on the way bring a PCR back by a few packets' time, no more.
constexpr std::int64_t kMaxReorderMs = 100;

// The longest interval that a multiplexer should leave between two PCRs (ISO/IEC 13818-1, 2.7.2).
// A step up to this needs no other evidence; the usual step is never taken to be longer.
constexpr std::int64_t kMaxUsualPcrStepMs = 100;

// A live PCR this far from what the clock expects is not the sender's jitter.
constexpr std::int64_t kMaxLiveErrorMs = 1000;

// A unit is sent ahead of its time by what the decoder buffers, under a second except for still
// pictures (ISO/IEC 13818-1, 2.4.2.6). Broadcasts send pictures up to 1.4 s ahead of the PCR.
constexpr std::int64_t kMaxPtsLeadMs = 10000;

// A unit sent after its time could not be shown; broadcasts send none. This leaves room for a
// multiplexer that sends its sound a little late.
constexpr std::int64_t kMaxPtsLagMs = 1000;

// How far apart two PCRs of one time base may be. ISO/IEC 13818-1 asks for 0.1 s, but recordings
// space them up to 2.4 s apart; past the reach of a unit's lead, nothing ties the two together.
constexpr std::int64_t kMaxPcrIntervalMs = kMaxPtsLeadMs;

// How far a unit's time stamp may lie behind the furthest one of its stream sent before it.
// Pictures are sent out of order, those predicted from later ones after them: 0.28 s behind in
// broadcasts, with B-pictures in pyramids. Sound goes in order.
constexpr std::int64_t kMaxUnitBehindMs = 400;

// Sound goes in order, so that a sound unit that lies behind the furthest one of its stream by
// more than a sound frame or two has jumped back.
constexpr std::int64_t kMaxSoundBehindMs = 100;

// How far it may run beyond it: a picture that others are predicted from runs ahead by those,
// 0.36 s in broadcasts; a stream that paused for a moment runs on from where it stands.
constexpr std::int64_t kMaxUnitBeyondMs = 1000;

// A unit fits one time base clearly better than another when it lies this much nearer to where
// that one has its stream: more than pictures and sound frames lie apart.
constexpr std::int64_t kClearlyNearerMs = 100;

// PCRs in a row that agree with each other and not with the time base, which its units went on
// with, are the new time base after all: the stream is damaged either way.
constexpr int kPcrsThatOutvoteUnits = 5;

// Units are sent in spurts: those that follow a large picture, which took long to send, come close
// together. By them the stream may seem to have gone up to 0.47 s further than its PCR in
// broadcasts.
constexpr std::int64_t kMaxUnitSpurtMs = 600;

// After a jump, the furthest unit of the new time base lands this far after the furthest of the
// old one, or, where the units tell the jump, the earliest after the furthest: a picture of 25 Hz
// television, so that neither overlaps the other.
constexpr std::int64_t kJoinGapMs = 40;

StreamTime toMs(std::int64_t position) {
    const std::int64_t roundDown = position < 0 ? kTicksPerMs - 1 : 0;
    return static_cast<StreamTime>((position - roundDown) / kTicksPerMs);
}

std::int64_t ticksAfter(std::uint32_t ticks, std::uint32_t earlier) {
    return static_cast<std::int32_t>(ticks - earlier);
}

/// Whether a unit with this time stamp could have been sent while the clock read that PCR.
bool follows(std::int64_t ptsPosition, std::int64_t pcrPosition) {
    const std::int64_t lead = ptsPosition - pcrPosition;
    return lead >= -kMaxPtsLagMs * kTicksPerMs && lead <= kMaxPtsLeadMs * kTicksPerMs;
}

/// Whether a unit goes on from those sent before it, whose furthest time stamp that was.
bool goesOn(std::int64_t ptsPosition, std::int64_t furthestPosition) {
    const std::int64_t beyond = ptsPosition - furthestPosition;
    return beyond >= -kMaxUnitBehindMs * kTicksPerMs && beyond <= kMaxUnitBeyondMs * kTicksPerMs;
}

/// How far the first unit of a new base lands after the furthest of the old one: a sound unit as
/// far as the last one went on, since sound goes in order, a picture by the join's gap.
std::int64_t gapAfter(Timeline::Unit unit, std::int64_t lastStepTicks) {
    const bool bySound = unit == Timeline::Unit::Audio && lastStepTicks > 0;
    return bySound ? lastStepTicks : kJoinGapMs * kTicksPerMs;
}

/// Whether a unit leads a PCR as far as the units of its stream led the PCR before: pictures sent
/// out of order lag, and units sent in a spurt run ahead.
bool leadsAsBefore(std::int64_t lead, std::int64_t leadBefore) {
    const std::int64_t beyond = lead - leadBefore;
    return beyond >= -kMaxUnitBehindMs * kTicksPerMs && beyond <= kMaxUnitSpurtMs * kTicksPerMs;
}

bool agree(std::uint32_t pcr, std::uint32_t earlierPcr) {
    const std::int64_t step = ticksAfter(pcr, earlierPcr);
    return step >= -kMaxReorderMs * kTicksPerMs && step <= kMaxPcrIntervalMs * kTicksPerMs;
}

/// Where a PCR goes that a live stream's clock expected at `expected`.
std::int64_t positionOnClock(std::int64_t literalPosition, StreamTime expected) {
    return literalPosition - msAfter(toMs(literalPosition), expected) * kTicksPerMs;
}

}  // namespace

void Timeline::anchorAtFirst(std::uint32_t ticks) {
    if (anchor) return;
    anchor = ticks;
    anchorPosition = ticks;
}

std::int64_t Timeline::positionOf(std::uint32_t ticks) const {
    return anchorPosition + ticksAfter(ticks, *anchor);
}

std::optional<StreamTime> Timeline::mapPcr(std::uint32_t ticks,
                                           std::optional<StreamTime> expected) {
    anchorAtFirst(ticks);
    if (fitsTimeBase(ticks, expected)) {
        suspect.reset();  // the PCR before was damaged
        takePcr(ticks, positionOf(ticks), expected, true);
        return toMs(anchorPosition);
    }
    if (const auto shift = unitsBaseOf(ticks)) {
        takePcrOnUnitsBase(ticks, *shift, expected);
        return toMs(anchorPosition);
    }
    if (fitsStrays(ticks)) {
        Suspect told{ticks, positionOf(ticks), expected};
        // The first of the sound, which goes in order, and the furthest of the pictures.
        const auto& [pictures, sound] = strays;
        if (pictures) told.leads[0] = pictures->furthest - told.literalPosition;
        if (sound) told.leads[1] = sound->earliest - told.literalPosition;
        suspect = told;
        confirmSuspect();
        return std::nullopt;  // it is the new time base, but the clock waits for the next PCR
    }
    const int pcrsInRun = suspect && agree(ticks, suspect->ticks) ? suspect->pcrsInRun + 1 : 1;
    if (pcrsInRun > 1 && (!suspect->refuted || pcrsInRun >= kPcrsThatOutvoteUnits)) {
        confirmSuspect();
        takePcr(ticks, positionOf(ticks), expected, true);
        return toMs(anchorPosition);
    }
    suspect = Suspect{ticks, positionOf(ticks), expected, pcrsInRun};
    return std::nullopt;
}

/// Whether the PCR belongs to the time base so far.
bool Timeline::fitsTimeBase(std::uint32_t ticks, std::optional<StreamTime> expected) const {
    const std::int64_t position = positionOf(ticks);
    if (!hasPcr) {
        // Nothing to go by but the units before it, if any: they must have been sent on its time.
        return furthestOfAll() == kUnknown || follows(furthestOfAll(), position);
    }
    if (expected && std::abs(msAfter(toMs(position), *expected)) > kMaxLiveErrorMs) return false;
    const std::int64_t step = position - anchorPosition;
    if (step < -kMaxReorderMs * kTicksPerMs) return false;  // time does not run back
    if (step <= kMaxUsualPcrStepMs * kTicksPerMs) return true;
    const std::int64_t reached = reachedByUnits();
    const std::int64_t beyondUnits = reached == kUnknown ? 0 : position - reached;
    if (beyondUnits < -kMaxUnitSpurtMs * kTicksPerMs) return false;  // they went on far past it
    // A longer step. Through an outage a live sender's time runs on as the clock's does.
    if (expected && (!expectedAtAnchor ||
                     std::abs(msAfter(*expected, *expectedAtAnchor) * kTicksPerMs - step) <=
                         kMaxReorderMs * kTicksPerMs)) {
        return true;
    }
    // Else the units sent meanwhile must have gone on as far: then the PCRs lie seconds apart, or
    // some in between were lost or damaged. Without them it is a gap, a jump or a damaged PCR.
    if (reached != kUnknown) return beyondUnits <= kMaxReorderMs * kTicksPerMs;
    // Units that came only after the last PCR can only have been sent on this one's time.
    return furthestOfAll() != kUnknown && furthestOfAll() >= position - kMaxReorderMs * kTicksPerMs;
}

/// Where the stream has got to by its units: as far past the last PCR as they went on since. The
/// stream that went furthest counts, since the units of each are sent in spurts.
std::int64_t Timeline::reachedByUnits() const {
    std::int64_t reached = kUnknown;
    for (const UnitsSent& sent : units) {
        if (sent.furthest != kUnknown && sent.leadAtAnchor != kUnknown) {
            reached = std::max(reached, sent.furthest - sent.leadAtAnchor);
        }
    }
    return reached;
}

/// The time base of the units after a suspect tells whether the stream goes on with it.
Timeline::Fit Timeline::fitOfUnit(std::uint32_t ticks, Unit unit) const {
    const auto& [furthest, leadAtAnchor, shift, lastStep] = units[static_cast<int>(unit)];
    const std::int64_t position = positionOf(ticks) + shift;
    const std::int64_t leadOverSuspect = ticksAfter(ticks, suspect->ticks);
    const bool fitsSuspect = follows(leadOverSuspect, 0);
    // Ahead of the suspect by as much as the units of its stream were ahead of the last PCR.
    const bool fitsSuspectAsBefore =
        fitsSuspect && (leadAtAnchor == kUnknown || leadsAsBefore(leadOverSuspect, leadAtAnchor));
    // Going on from the units of its stream before it.
    bool fitsTimeBase = furthest != kUnknown && goesOn(position, furthest);
    if (hasPcr) {
        // A live unit that the clock says could not be sent now belongs to a new time base.
        const bool fitsClock =
            !suspect->expected ||
            follows(position, positionOnClock(suspect->literalPosition, *suspect->expected));
        fitsTimeBase = fitsClock && goesOnFrom(position, unit);
    }
    // A unit far ahead of the suspect, or far behind it, where the units ran ahead of the PCRs
    // before as they do now of none: the stream has jumped, and the PCR is damaged too.
    if (!fitsTimeBase) return fitsSuspectAsBefore ? Fit::Suspect : Fit::Neither;
    if (!fitsSuspectAsBefore) return Fit::TimeBase;
    if (furthest == kUnknown || leadAtAnchor == kUnknown) return Fit::Both;
    // Both could be: the one that the unit goes on from more smoothly, if either clearly does.
    // Ahead of the time base, that is the suspect after units were lost: the time ran on.
    const std::int64_t offBase = std::abs(position - furthest);
    const std::int64_t offSuspect = std::abs(leadOverSuspect - leadAtAnchor);
    if (offBase + kClearlyNearerMs * kTicksPerMs < offSuspect) return Fit::TimeBase;
    const bool isAhead = suspect->literalPosition > anchorPosition;
    if (offSuspect + kClearlyNearerMs * kTicksPerMs < offBase && !isAhead) return Fit::Suspect;
    return Fit::Both;
}

/// The PCR held back proved to be a time base that the stream goes on with.
void Timeline::confirmSuspect() {
    const Suspect proven = *suspect;
    suspect.reset();
    // Forward, with the units fitting both, it is a gap in the PCRs: the time ran on through it.
    const bool isGap = hasPcr && proven.unitsFitBoth && proven.literalPosition > anchorPosition;
    std::int64_t position = proven.literalPosition;
    if (hasPcr && !isGap) {
        position = proven.expected ? positionOnClock(proven.literalPosition, *proven.expected)
                                   : placeAfterUnits(proven);
    }
    if (!isGap) units = {}, strays = {};  // those belong to the time before
    takePcr(proven.ticks, position, proven.expected, isGap);
    for (int i = 0; i < 2; ++i) {
        // Across a gap, a stream that has sent nothing since has no lead over the new PCR yet.
        if (proven.leads[i] == kUnknown) units[i].leadAtAnchor = kUnknown;
    }
}

/// Across a jump in a file, where its time went on to: the units of the new time base come after
/// those of the old one, which may have run on seconds past its last PCR.
std::int64_t Timeline::placeAfterUnits(const Suspect& proven) const {
    const auto placed = [&](Unit unit) {
        const auto& [furthest, leadAtAnchor, shift, lastStep] = units[static_cast<int>(unit)];
        // A stream that has sent nothing since runs as far ahead of the PCRs as before.
        const std::int64_t noted = proven.leads[static_cast<int>(unit)];
        const std::int64_t lead = noted != kUnknown ? noted : leadAtAnchor;
        if (furthest == kUnknown || lead == kUnknown) return kUnknown;
        return furthest +
               (noted != kUnknown ? gapAfter(unit, lastStep) : kJoinGapMs * kTicksPerMs) - lead;
    };
    // Where the sound's new units are known, they come where its old ones end: it goes in order,
    // while the first new pictures, sent out of order, may belong among the last old ones.
    const std::int64_t bySound = placed(Unit::Audio);
    if (bySound != kUnknown && proven.leads[static_cast<int>(Unit::Audio)] != kUnknown) {
        return bySound;
    }
    // Else neither stream may overlap its old units.
    const std::int64_t position = std::max(bySound, placed(Unit::Video));
    return position != kUnknown ? position : anchorPosition + usualPcrStep;
}

bool Timeline::UnitsSent::leadFits(std::int64_t lead) const {
    return leadAtAnchor != kUnknown ? leadsAsBefore(lead, leadAtAnchor) : follows(lead, 0);
}

/// The shift of a base of their own that the units of some stream went on to, on which the PCR
/// lies where it should: as far behind them as it lay before.
std::optional<std::int64_t> Timeline::unitsBaseOf(std::uint32_t ticks) const {
    for (const UnitsSent& base : units) {
        if (base.shift == 0) continue;
        const std::int64_t position = positionOf(ticks) + base.shift;
        bool fits = false;
        for (const UnitsSent& sent : units) {
            if (sent.shift != base.shift || sent.furthest == kUnknown) continue;
            fits = sent.leadFits(sent.furthest - position);
            if (!fits) break;
        }
        if (fits) return base.shift;
    }
    return std::nullopt;
}

/// Whether units that went on from no base since the last PCR came on the time of this one, as far
/// ahead of it as they were of the PCRs before: the stream jumped, and this PCR is its new base.
bool Timeline::fitsStrays(std::uint32_t ticks) const {
    bool fits = false;
    for (int i = 0; i < 2; ++i) {
        if (!strays[i] || units[i].leadAtAnchor == kUnknown) continue;
        fits = leadsAsBefore(strays[i]->furthest - positionOf(ticks), units[i].leadAtAnchor);
        if (!fits) return false;
    }
    return fits;
}

/// The units' base becomes that of the PCRs, which they then follow again.
void Timeline::takePcrOnUnitsBase(std::uint32_t ticks, std::int64_t shift,
                                  std::optional<StreamTime> expected) {
    suspect.reset();
    strays = {};
    takePcr(ticks, positionOf(ticks) + shift, expected, false);
    for (UnitsSent& sent : units) sent.shift -= shift;
}

void Timeline::takePcr(std::uint32_t ticks, std::int64_t position,
                       std::optional<StreamTime> expected, bool continues) {
    if (hasPcr && continues) {
        usualPcrStep = std::clamp<std::int64_t>(position - anchorPosition, 0,
                                                kMaxUsualPcrStepMs * kTicksPerMs);
    }
    // The units' lead is measured again only at a PCR that lies where they have got to, so that a
    // PCR that is taken but a little off does not move the measure of the next ones.
    const std::int64_t reached = reachedByUnits();
    const bool measuresLead = !continues || reached == kUnknown ||
                              std::abs(position - reached) <= kMaxReorderMs * kTicksPerMs;
    hasPcr = true;
    anchor = ticks;
    anchorPosition = position;
    expectedAtAnchor = expected;
    for (UnitsSent& sent : units) {
        if (!measuresLead && sent.leadAtAnchor != kUnknown) continue;
        sent.leadAtAnchor = sent.furthest == kUnknown ? kUnknown : sent.furthest - position;
    }
}

/// Whether a unit goes on from those of its stream, or, when there were none, could have been sent
/// on the time of the last PCR.
bool Timeline::goesOnFrom(std::int64_t position, Unit unit) const {
    const std::int64_t furthest = units[static_cast<int>(unit)].furthest;
    return furthest != kUnknown ? goesOn(position, furthest) : follows(position, anchorPosition);
}

std::int64_t Timeline::furthestOfAll() const {
    return std::max(units[0].furthest, units[1].furthest);
}

void Timeline::noteUnit(std::uint32_t ticks, Unit unit) {
    std::int64_t& lead = suspect->leads[static_cast<int>(unit)];
    lead = std::max(lead, ticksAfter(ticks, suspect->ticks));
}

StreamTime Timeline::mapPts(std::uint32_t ticks, Unit unit, std::optional<StreamTime> expected) {
    anchorAtFirst(ticks);
    bool provedSuspect = false;  // and so lies on the new time base
    if (suspect && !suspect->refuted) {
        Fit fit = fitOfUnit(ticks, unit);
        // Once a picture proved it, the pictures that could go on from either wait with it.
        if (fit == Fit::Both && suspect->waitsForSound && unit == Unit::Video) fit = Fit::Suspect;
        switch (fit) {
        case Fit::Suspect:
            noteUnit(ticks, unit);
            // In a file the sound's first unit on the new base places it: pictures, sent out of
            // order, may belong among the last old ones, and until then carry no time.
            if (waitsForSound(unit)) {
                suspect->waitsForSound = true;
                return kNoTime;
            }
            confirmSuspect();
            provedSuspect = true;
            break;
        case Fit::TimeBase: suspect->refuted = true; break;
        case Fit::Both:
            noteUnit(ticks, unit);
            suspect->unitsFitBoth = true;
            break;
        case Fit::Neither: break;
        }
    }
    const int i = static_cast<int>(unit);
    if (!provedSuspect) followOthersJump(ticks, unit);
    std::int64_t position = positionOf(ticks) + units[i].shift;
    if (!provedSuspect && !fitsOwnBase(position, unit, expected)) {
        const auto followed = followStray(ticks, unit);
        if (!followed) return kNoTime;
        position = *followed;
    }
    strays[i].reset();
    UnitsSent& sent = units[i];
    if (sent.furthest != kUnknown && position > sent.furthest) {
        sent.lastStep = position - sent.furthest;
    }
    sent.furthest = std::max(sent.furthest, position);
    return toMs(position);
}

/// Whether a unit goes on from those of its stream, or, past damaged PCRs or a pause, lies where
/// the stream could have been sent now by a live stream's clock, or else where the other stream's
/// units are, or on the time of the last PCR.
bool Timeline::fitsOwnBase(std::int64_t position, Unit unit,
                           std::optional<StreamTime> expected) const {
    const UnitsSent& sent = units[static_cast<int>(unit)];
    const UnitsSent& other = units[1 - static_cast<int>(unit)];
    // A stream that paused comes back where the other one has got to, as far from it as before.
    const auto isWithOther = [&] {
        if (other.furthest == kUnknown || other.shift != sent.shift) return false;
        const bool leadsKnown = sent.leadAtAnchor != kUnknown && other.leadAtAnchor != kUnknown;
        const std::int64_t wouldBe =
            other.furthest + (leadsKnown ? sent.leadAtAnchor - other.leadAtAnchor : 0);
        return std::abs(position - wouldBe) <= kMaxUnitBeyondMs * kTicksPerMs;
    };
    if (sent.furthest != kUnknown) {
        const std::int64_t beyond = position - sent.furthest;
        const std::int64_t maxBehindMs = unit == Unit::Audio ? kMaxSoundBehindMs : kMaxUnitBehindMs;
        if (beyond < -maxBehindMs * kTicksPerMs) return false;  // back to where it was
        if (beyond <= kMaxUnitBeyondMs * kTicksPerMs || isWithOther()) return true;
        // Through an outage a live sender's time ran on as the clock's did; its units lead the
        // clock as they led the PCRs.
        if (expected) return sent.leadFits(msAfter(toMs(position), *expected) * kTicksPerMs);
        if (other.furthest != kUnknown) return false;
    }
    if (hasPcr) return follows(position, anchorPosition);
    return other.furthest == kUnknown || isWithOther();
}

bool Timeline::waitsForSound(Unit unit) const {
    return unit == Unit::Video && !suspect->expected &&
           units[static_cast<int>(Unit::Audio)].furthest != kUnknown;
}

/// Where the other stream has gone on to a base of its own, and a unit goes on from those of its
/// own stream on that base too, its stream has jumped with it: within the pictures' reordering, a
/// jump back by less than that seems to go on from the old base as well.
void Timeline::followOthersJump(std::uint32_t ticks, Unit unit) {
    UnitsSent& sent = units[static_cast<int>(unit)];
    const UnitsSent& other = units[1 - static_cast<int>(unit)];
    if (other.shift != sent.shift && sent.furthest != kUnknown &&
        goesOn(positionOf(ticks) + other.shift, sent.furthest)) {
        sent.shift = other.shift;
    }
}

/// A unit that fits no base: damaged, or the first of its stream on a new one. The stream has
/// jumped when the next unit goes on from it. Returns where the unit lies then.
std::optional<std::int64_t> Timeline::followStray(std::uint32_t ticks, Unit unit) {
    const int i = static_cast<int>(unit);
    UnitsSent& sent = units[i];
    const UnitsSent& other = units[1 - i];
    const std::int64_t position = positionOf(ticks);
    std::optional<Stray>& stray = strays[i];
    if (!stray || !goesOn(position, stray->furthest)) {
        stray = Stray{position, position};
        return std::nullopt;
    }
    stray->earliest = std::min(stray->earliest, position);
    stray->furthest = std::max(stray->furthest, position);
    // Sound goes in order, so two units tell its jump, and where its new units go: each after the
    // one before, as long as that one lasted. Pictures come out of order, the first new ones maybe
    // between the last old ones: they follow the sound's new base, or, without sound, start a
    // picture after the furthest old one once they have gone on past their reordering.
    const bool isTold = unit == Unit::Audio || other.furthest == kUnknown ||
                        stray->furthest - stray->earliest > kMaxUnitBehindMs * kTicksPerMs;
    if (!isTold) return std::nullopt;
    const std::int64_t before = sent.furthest != kUnknown ? sent.furthest : furthestOfAll();
    if (before != kUnknown) sent.shift = before + gapAfter(unit, sent.lastStep) - stray->earliest;
    return position + sent.shift;
}

}  // namespace ombrix
