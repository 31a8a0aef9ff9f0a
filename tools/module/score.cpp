// The score: 36 orders of four bars each in A minor at 130 BPM, one pattern
// an order, each written from a short plan of which layers play and how.
//
// The scenes are paced on the order number, so the form follows the show:
//   0-3   calm opening: a pad swelling in, bells, a soft pulse (sunrise,
//         unrolling picture)
//   4-5   build-up: four-to-the-floor, eighth-note bass, a snare roll and a
//         riser into the drop (fire tunnel)
//   6-9   the full groove without the lead (drifting colours)
//   10-31 the main theme and its variations under the zoomer: theme, bridge,
//         breakdown, counter-melody, half-time, climax
//   32-35 outro thinning out to the pad alone, which fades so that the loop
//         back to order 0 is seamless
#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string_view>

#include "soundtrack.h"

namespace soundtrack {
namespace {

// Every order is 384 ticks: 64 rows at speed 6 or 128 rows at speed 3.
constexpr int kTicksPerOrder = 384;
// A tracker tick lasts 2.5 / BPM seconds, so the 384 ticks of an order take 7.38 s, which is
// sixteen beats at 130 BPM. The riser's length in instruments.cpp is fitted to this tempo and has
// to change with it.
constexpr int kBpm = 130;
constexpr int kNormalSpeed = 6;
// At this speed an order has 128 rows, one for each position; at the normal speed it has 64, and
// only even positions have a row.
constexpr int kFineSpeed = 3;

// Positions within an order count 32nd notes.
constexpr int kSixteenth = 2;
constexpr int kEighth = 4;
constexpr int kBeat = 8;
constexpr int kBar = 32;
constexpr int kBars = 4;
constexpr int kOrderLength = kBar * kBars;
// Position 96, where the last bar starts.
constexpr int kLastBar = kOrderLength - kBar;

// The values are column numbers in the pattern. The three pad channels must stay adjacent, because
// write_pads() adds the voice number to kPad1Ch, and kChannels must stay last, as it is the number
// of columns.
enum Channel {
    kKickCh,
    kSnareCh,
    kClapCh,
    kHatCh,
    kOpenHatCh,
    kCrashCh,
    kPercCh,
    kBassCh,
    kPad1Ch,
    kPad2Ch,
    kPad3Ch,
    kArpCh,
    kLeadCh,
    kHarmonyCh,
    kEchoCh,
    kBellCh,
    kChannels,
};
constexpr int kPadVoices = 3;
// Panning runs from 0 at the left to 255 at the right, with 128 in the middle, so the chord is
// spread around the centre.
constexpr std::array<int, kPadVoices> kPadPanning = {56, 128, 200};
constexpr int kEchoPanning = 196;
constexpr int kHarmonyPanning = 92;
// Channels whose notes hold until released: each order releases them at its
// start unless it plays a note there, so nothing hangs over from before.
constexpr std::array kHeldChannels = {kBassCh, kPad1Ch, kPad2Ch, kPad3Ch, kArpCh, kLeadCh, kHarmonyCh, kEchoCh};

// Drums are tuned so that C-4 (MIDI 60) plays them as recorded.
constexpr int kDrumNote = 60;
// Subtracting 11 turns MIDI 60 into 49. The XM range 1 to 96 therefore covers MIDI 12 to 107.
constexpr int kXmNoteOffset = 11;  // MIDI 60 is C-4, XM note 49

// ---------------------------------------------------------------------------
// One order's pattern, written in musical positions.

class Sheet {
public:
    // Sizes the pattern for its speed, 64 or 128 rows, and puts the speed command into the first
    // kick cell. Each pattern sets its own speed, so orders of both kinds can follow each other. A
    // cell holds one effect, so pan() must not be used on that cell, or the order would keep the
    // speed of the one before.
    explicit Sheet(int speed) : speed_(speed), pattern_(kTicksPerOrder / speed, kChannels) {
        xm::Cell& first = pattern_.at(0, kKickCh);
        first.effect = xm::kEffectSpeed;
        first.param = static_cast<std::uint8_t>(speed);
    }

    // 32nd-note positions exist only at speed 3.
    bool fine() const { return speed_ == kFineSpeed; }

    // Writes over whatever note or key-off the cell holds but leaves its effect alone. A later
    // note thus replaces a release at the same position, which lets the layers write each note
    // with its release and then go on to the next.
    void note(int ch, int pos, int midi, int instrument, int volume) {
        if (pos >= kOrderLength) return;  // an echo running past the order
        xm::Cell& c = cell(ch, pos);
        const int xm_note = midi - kXmNoteOffset;
        if (xm_note < 1 || xm_note > 96) throw std::out_of_range("note out of range");
        c.note = static_cast<std::uint8_t>(xm_note);
        c.instrument = static_cast<std::uint8_t>(instrument);
        set_volume(c, volume);
    }
    // Writes a key-off only into a cell without a note, so it can't cut off a note that starts
    // there, whichever of the two is written first. Releases past the order's end are dropped and
    // left to the next order's finish().
    void release(int ch, int pos) {
        if (pos >= kOrderLength) return;
        xm::Cell& c = cell(ch, pos);
        if (c.note == 0) c.note = xm::kKeyOff;
    }
    void volume(int ch, int pos, int volume) {
        xm::Cell& c = cell(ch, pos);
        // A cell with a key-off keeps its volume column as it is, so a level curve drawn later
        // doesn't touch it.
        if (c.note != xm::kKeyOff) set_volume(c, volume);
    }
    // Replaces the cell's effect and, unlike note() and release(), doesn't drop positions past the
    // end; the caller has to keep pos below kOrderLength.
    void pan(int ch, int pos, int panning) {
        xm::Cell& c = cell(ch, pos);
        c.effect = xm::kEffectPanning;
        c.param = static_cast<std::uint8_t>(panning);
    }
    // Takes out the notes from pos to the end of the order; effects stay.
    void clear(int ch, int pos) {
        // A pos of kOrderLength clears nothing, which is how callers say that there is no stop.
        // Key-offs count as notes and go too.
        for (int r = pos < kOrderLength ? row(pos) : pattern_.rows; r < pattern_.rows; ++r) {
            xm::Cell& c = pattern_.at(r, ch);
            c.note = c.instrument = c.volume = 0;
        }
    }
    // A key-off is stored in the note field, so it counts as a note here as well.
    bool has_note(int ch, int pos) const { return pos < kOrderLength && pattern_.at(row(pos), ch).note != 0; }

    // Call this after all layers are written. It silences what the previous order left sounding,
    // but only on held channels that have nothing at position 0. For example, the last note of
    // kAnswer starts at 112 and lasts 16, so its release at 128 is dropped, and the next order
    // ends it here or with a new note.
    xm::Pattern finish() {
        for (int ch : kHeldChannels) release(ch, 0);
        return pattern_;
    }

private:
    // Turns a position into a row and refuses one that falls between rows. With 64 rows, position
    // 6 is row 3, while position 1 gives 64 % 128, which isn't zero, and throws. Rounding instead
    // would silently move a note off its time.
    int row(int pos) const {
        const int rows = pattern_.rows;
        if (pos < 0 || (pos * rows) % kOrderLength) throw std::logic_error("position between rows");
        return pos * rows / kOrderLength;
    }
    xm::Cell& cell(int ch, int pos) { return pattern_.at(row(pos), ch); }
    // In the volume column 0x10 to 0x50 mean volumes 0 to 64, and 0 means that no volume is given.
    // A volume of 44 is stored as 0x3C. The clamp keeps sums such as an accented arpeggio out of
    // the column's other commands.
    static void set_volume(xm::Cell& c, int volume) {
        constexpr int kSetVolume = 0x10;
        c.volume = static_cast<std::uint8_t>(kSetVolume + std::clamp(volume, 0, 64));
    }

    int speed_;
    xm::Pattern pattern_;
};

// ---------------------------------------------------------------------------
// Harmony: a chord a bar.

struct Chord {
    std::array<int, kPadVoices> pad;  // voiced close around A-3 so that changes move little
    // The root as a MIDI note, used by write_bass(), which also plays it an octave up.
    int bass;
};
// A minor is A-3, C-4, E-4 over A-1. Going on to F keeps 57 and 60 and moves only 64 up to 65.
constexpr Chord kAm{{57, 60, 64}, 33};
constexpr Chord kF{{57, 60, 65}, 29};
constexpr Chord kC{{55, 60, 64}, 36};
constexpr Chord kG{{55, 59, 62}, 31};
constexpr Chord kDm{{57, 62, 65}, 38};
constexpr Chord kEm{{55, 59, 64}, 28};

using Progression = std::array<Chord, kBars>;
constexpr Progression kTheme{kAm, kF, kC, kG};
constexpr Progression kTurn{kF, kG, kEm, kAm};
constexpr Progression kBridge{kDm, kEm, kF, kG};
// The repeated chords are deliberate input for write_pads(), which holds a chord that doesn't
// change: here the pad is struck at bars one and three only.
constexpr Progression kDawn{kAm, kAm, kF, kF};
constexpr Progression kDawnLead{kAm, kAm, kF, kG};
constexpr Progression kHome{kAm, kF, kG, kG};

// ---------------------------------------------------------------------------
// Melodies, written as "note:sixteenths" with "r" for a rest.

struct Note {
    int midi;  // -1: rest
    // Both are in 32nd-note positions from the start of the order, not in the sixteenths of the
    // text.
    int start, length;
};
using Phrase = std::vector<Note>;

// Expects a letter from A to G, an optional sharp and a single octave digit, and checks none of
// it. A4 gives 9 + 12 * 5 = 69 and C5 gives 0 + 12 * 6 = 72, so C4 is MIDI 60.
int parse_pitch(std::string_view name) {
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    int midi = kSemitones[name[0] - 'A'];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++midi;
        ++i;
    }
    return midi + 12 * (name[i] - '0' + 1);
}

// Walks through the text and adds up the lengths, so each note starts where the one before ends.
// "A4:3 C5:3" gives A4 at 0 and C5 at 6, both 6 long. The bar signs are skipped like spaces and
// not checked against the count.
Phrase phrase(std::string_view text) {
    Phrase notes;
    int pos = 0;
    while (!text.empty()) {
        const std::size_t colon = text.find(':');
        const std::string_view name = text.substr(0, colon);
        std::size_t end = colon + 1;
        int sixteenths = 0;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            sixteenths = sixteenths * 10 + (text[end++] - '0');
        const int length = sixteenths * kSixteenth;
        // A rest produces no entry; it only moves the position on.
        if (name != "r") notes.push_back({parse_pitch(name), pos, length});
        pos += length;
        while (end < text.size() && (text[end] == ' ' || text[end] == '|')) ++end;
        text.remove_prefix(end);
    }
    // The phrases below are built during static initialisation, where nothing catches this, so a
    // miscounted phrase ends the program at once instead of shifting the melody against the
    // chords.
    if (pos != kOrderLength) throw std::logic_error("phrase is not four bars long");
    return notes;
}

// The hook, its answer, the bridge's two halves, the counter-melody over the
// turn and the bells of the opening.
const Phrase kHook = phrase(
    "A4:3 C5:3 E5:2 D5:2 C5:2 B4:2 C5:2 | A4:6 C5:2 F5:4 E5:4 | "
    "E5:3 G5:3 E5:2 D5:2 C5:2 D5:2 E5:2 | D5:6 B4:2 G4:4 r:4");
const Phrase kAnswer = phrase(
    "A4:3 C5:3 E5:2 A5:4 G5:2 E5:2 | F5:3 E5:3 C5:2 A4:4 C5:4 | "
    "G5:3 E5:3 C5:2 E5:2 D5:2 C5:2 B4:2 | B4:4 D5:4 A4:8");
const Phrase kRise = phrase(
    "D5:4 F5:4 A5:6 G5:2 | E5:4 G5:4 B5:6 A5:2 | "
    "A5:3 G5:3 F5:2 E5:4 C5:4 | D5:6 E5:2 G5:4 B5:4");
const Phrase kSummit = phrase(
    "D5:2 F5:2 A5:2 D6:6 C6:2 A5:2 | B5:2 G5:2 E5:2 B5:6 A5:2 G5:2 | "
    "A5:4 C6:4 F5:4 A5:4 | G5:8 B5:4 D6:4");
// Played twice in different voices: by the bells in the breakdown, then by the lead when the
// groove returns.
const Phrase kCounter = phrase(
    "C5:2 r:2 C5:2 A4:2 C5:4 F5:4 | D5:2 r:2 D5:2 B4:2 D5:4 G5:4 | "
    "E5:3 D5:3 B4:2 G4:4 B4:4 | A4:12 r:4");
const Phrase kCounterHigh = phrase(
    "C5:2 F5:2 A5:4 G5:2 F5:2 E5:2 C5:2 | D5:2 G5:2 B5:4 A5:2 G5:2 D5:4 | "
    "E5:4 G5:4 B5:4 G5:4 | A5:12 r:4");
const Phrase kDawnBells = phrase("E5:8 A4:8 | C5:8 B4:4 A4:4 | A4:8 C5:8 | F5:8 E5:8");
const Phrase kMorningBells = phrase("E5:4 A5:4 G5:4 E5:4 | D5:8 C5:8 | C5:4 F5:4 A5:4 G5:4 | G5:8 D5:8");
const Phrase kGrooveBells = phrase("E5:6 D5:2 C5:8 | C5:6 A4:2 F5:8 | E5:6 D5:2 C5:8 | B4:6 D5:2 G5:8");
const Phrase kBridgeBells = phrase("F5:6 E5:2 D5:8 | G5:6 E5:2 B4:8 | A5:6 G5:2 F5:8 | D5:6 B4:2 G5:8");
// The three bars of rest have to be written out, because phrase() accepts nothing shorter than
// four bars.
const Phrase kLastBell = phrase("A4:16 | r:16 | r:16 | r:16");

// The second voice under the lead: the highest tone of the bar's chord at
// least a minor third below the melody, so the two never rub.
int harmony_below(int midi, const Chord& chord) {
    // Steps down from a minor third below the melody until a pitch matches a chord tone in any
    // octave. For A4 (69) over A minor it tries 66 and 65 and returns 64, an E. A negative
    // difference that is a multiple of 12 also leaves 0, so melodies below the chord work, and
    // twelve steps at most reach a tone.
    constexpr int kMinorThird = 3;
    for (int below = midi - kMinorThird;; --below)
        for (int tone : chord.pad)
            if ((below - tone) % 12 == 0) return below;
}

// ---------------------------------------------------------------------------
// An order's plan.

enum class Drums { kNone, kTick, kPulse, kBuild, kFull, kLight, kHalf, kBreak };
enum class Bass { kNone, kLong, kEighths, kRolling, kDrive, kHalf };
enum class Pads { kNone, kSwellIn, kLong, kPump, kFadeOut };
enum class Fill { kNone, kRoll, kToms, kStop };
enum class Arp { kRolling, kEighths, kFalling };

// The defaults describe an order with held pads alone, at normal speed over kTheme; song() names
// only what differs. Its designated initialisers must follow the order of these fields, so moving
// a field means reordering the plans.
struct Plan {
    int speed = kNormalSpeed;
    Progression chords = kTheme;
    Drums drums = Drums::kNone;
    Bass bass = Bass::kNone;
    Pads pads = Pads::kLong;
    int arp = 0;  // volume, 0: none
    Arp arp_shape = Arp::kRolling;
    // Points to one of the phrase constants and owns nothing. Without a lead, the echo and harmony
    // flags have no effect.
    const Phrase* lead = nullptr;
    // In semitones, applied to the lead, its harmony and its echo alike, but not to the bells.
    int lead_shift = 0;
    bool echo = false;
    bool harmony = false;
    const Phrase* bells = nullptr;
    // kStop is not a drum figure: it makes write_bass() and write_drums() go silent for the last
    // two beats.
    Fill fill = Fill::kNone;
    bool riser = false;
    bool crash = false;
};

// ---------------------------------------------------------------------------
// Layers.

constexpr int kPadVolume = 38;

// Works in two passes: first the chords, then a volume every sixteenth on top. The order matters,
// because note() writes a volume of its own and would flatten the curve at each chord change.
void write_pads(Sheet& s, const Plan& p) {
    if (p.pads == Pads::kNone) return;
    for (int bar = 0; bar < kBars; ++bar) {
        const int at = bar * kBar;
        // A chord that stays is held, not struck again.
        if (bar > 0 && p.chords[bar].pad == p.chords[bar - 1].pad) continue;
        for (int v = 0; v < kPadVoices; ++v) {
            const int ch = kPad1Ch + v;
            s.note(ch, at, p.chords[bar].pad[v], kPad, kPadVolume);
            // Each struck chord sets the place of its voices again, in the same cell as the note.
            s.pan(ch, at, kPadPanning[v]);
        }
    }
    for (int pos = 0; pos < kOrderLength; pos += kSixteenth) {
        int level = kPadVolume;
        switch (p.pads) {
            // The curves use whole numbers. The swell goes from 4 through 21 at mid-order to 37 at
            // position 126; the fade mirrors it from 38 downwards.
            case Pads::kSwellIn: level = 4 + (kPadVolume - 4) * pos / kOrderLength; break;
            case Pads::kFadeOut: level = kPadVolume - (kPadVolume - 2) * pos / kOrderLength; break;
            case Pads::kPump: {
                // Ducked on each beat and rising after it, breathing with the kick.
                static constexpr int kPump[] = {14, 26, 36, 40};
                // Positions 0, 2, 4 and 6 of a beat pick 14, 26, 36 and 40, so the pad is quietest
                // exactly where the kick falls.
                level = kPump[(pos % kBeat) / kSixteenth];
                break;
            }
            // Held pads keep the volume that came with the note, so nothing is written for them.
            default: continue;
        }
        for (int v = 0; v < kPadVoices; ++v) s.volume(kPad1Ch + v, pos, level);
    }
    // Lets the pad go at position 120, one beat before the order ends, so it is already dying away
    // when the song starts over. This runs after the volume pass, which would otherwise skip the
    // released cell.
    if (p.pads == Pads::kFadeOut)
        for (int v = 0; v < kPadVoices; ++v) s.release(kPad1Ch + v, kOrderLength - kBeat);
}

// A release that lands on the next note is overwritten by it, so notes of full length join up, and
// a gap remains only where nothing follows.
void bass_note(Sheet& s, int pos, int midi, int volume, int length) {
    s.note(kBassCh, pos, midi, kBass, volume);
    s.release(kBassCh, pos + length);
}

void write_bass(Sheet& s, const Plan& p) {
    // With a stop the bass ends at position 112. The bars are still written in full and cut back
    // at the end.
    const int stop = p.fill == Fill::kStop ? kOrderLength - 2 * kBeat : kOrderLength;
    for (int bar = 0; bar < kBars; ++bar) {
        const int root = p.chords[bar].bass;
        const int at = bar * kBar;
        switch (p.bass) {
            case Bass::kNone: break;
            // One note a bar, let go a sixteenth early so that the next root is heard as a new
            // stroke.
            case Bass::kLong: bass_note(s, at, root, 28, kBar - kSixteenth); break;
            case Bass::kEighths:
                // Notes on the beat are louder, 42 against 34, and each lasts half of its eighth.
                for (int e = 0; e < kBar; e += kEighth) bass_note(s, at + e, root, e % kBeat ? 34 : 42, kSixteenth);
                break;
            case Bass::kRolling:
                // The three sixteenths after each beat: the kick owns the beat.
                for (int b = 0; b < kBar; b += kBeat) {
                    // The last of the three is released on the next beat, where no bass note is
                    // written, so the kick sounds alone there.
                    bass_note(s, at + b + 2, root, 40, kSixteenth);
                    bass_note(s, at + b + 4, root + 12, 34, kSixteenth);
                    bass_note(s, at + b + 6, root, 38, kSixteenth);
                }
                break;
            case Bass::kDrive:
                // Fills every sixteenth. Within a beat the pitches are root, root, octave, root,
                // and only the first has the strong volume of 44.
                for (int x = 0; x < kBar; x += kSixteenth)
                    bass_note(s, at + x, x % kEighth ? root : (x % kBeat ? root + 12 : root), x % kBeat ? 34 : 44,
                              kSixteenth);
                break;
            case Bass::kHalf:
                // Starts at 0, 12, 20 and 24. The octave at 20 falls together with the third kick
                // of Drums::kHalf.
                bass_note(s, at, root, 44, 5 * kSixteenth);
                bass_note(s, at + 3 * kEighth, root, 38, 3 * kSixteenth);
                bass_note(s, at + 5 * kEighth, root + 12, 34, kSixteenth);
                bass_note(s, at + 6 * kEighth, root, 40, 3 * kSixteenth);
                break;
        }
    }
    if (stop < kOrderLength) {
        // Clearing has to come first, since it would also remove the key-off. The release is then
        // needed because the bass is looped: a note still sounding at the stop would have lost its
        // own release and would ring through the silence.
        s.clear(kBassCh, stop);
        s.release(kBassCh, stop);
    }
}

// Drums get no release: their samples are one-shots that end by themselves.
void drum(Sheet& s, int ch, int instrument, int pos, int volume, int pitch = kDrumNote) {
    s.note(ch, pos, pitch, instrument, volume);
}

// Writes one bar starting at position at. The flag fine says whether odd positions exist; only
// kHalf makes use of it.
void write_drum_bar(Sheet& s, Drums style, int at, bool fine) {
    switch (style) {
        case Drums::kNone: break;
        case Drums::kTick:
            for (int e = kEighth; e < kBar; e += kBeat) drum(s, kHatCh, kHat, at + e, 16);
            break;
        case Drums::kPulse:
            drum(s, kKickCh, kKick, at, 34);
            drum(s, kKickCh, kKick, at + 2 * kBeat, 26);
            for (int e = kEighth; e < kBar; e += kBeat) drum(s, kHatCh, kHat, at + e, 20);
            break;
        case Drums::kBuild:
            for (int b = 0; b < kBar; b += kBeat) {
                drum(s, kKickCh, kKick, at + b, 46);
                drum(s, kHatCh, kHat, at + b + kEighth, 28);
                // The sixteenths between kick and offbeat are kept far quieter, so the eighth at
                // 28 leads.
                drum(s, kHatCh, kHat, at + b + kSixteenth, 12);
                drum(s, kHatCh, kHat, at + b + 3 * kSixteenth, 14);
            }
            break;
        case Drums::kFull:
        case Drums::kLight: {
            const bool full = style == Drums::kFull;
            for (int b = 0; b < kBar; b += kBeat) {
                drum(s, kKickCh, kKick, at + b, full ? 56 : 46);
                // The 0 keeps the closed hat off the offbeat, where kFull plays the open hat;
                // kLight leaves a gap there. Its other levels are 4 lower, 12 and 20.
                static constexpr int kHatLevels[] = {16, 24, 0, 24};
                for (int x = 0; x < kBeat; x += kSixteenth)
                    if (kHatLevels[x / kSixteenth])
                        drum(s, kHatCh, kHat, at + b + x, kHatLevels[x / kSixteenth] - (full ? 0 : 4));
                if (full) drum(s, kOpenHatCh, kOpenHat, at + b + kEighth, 28);
            }
            // The lighter groove claps on the fourth beat only; the full one adds the second beat
            // and doubles both with a snare.
            drum(s, kClapCh, kClap, at + 3 * kBeat, full ? 44 : 34);
            if (full) {
                drum(s, kClapCh, kClap, at + kBeat, 44);
                drum(s, kSnareCh, kSnare, at + kBeat, 26);
                drum(s, kSnareCh, kSnare, at + 3 * kBeat, 26);
                drum(s, kSnareCh, kSnare, at + kBar - kSixteenth, 12);  // ghost note into the next bar
            }
            break;
        }
        case Drums::kHalf:
            drum(s, kKickCh, kKick, at, 56);
            drum(s, kKickCh, kKick, at + 5 * kSixteenth, 40);
            drum(s, kKickCh, kKick, at + 5 * kEighth, 48);
            // The one backbeat falls on beat three instead of two and four, which makes the bar
            // feel half as fast although the tempo stays.
            drum(s, kSnareCh, kSnare, at + 2 * kBeat, 40);
            drum(s, kClapCh, kClap, at + 2 * kBeat, 40);
            drum(s, kOpenHatCh, kOpenHat, at + 3 * kEighth, 20);
            for (int e = 0; e < kBar; e += kEighth)
                if (e != 3 * kEighth) drum(s, kHatCh, kHat, at + e, e % kBeat ? 20 : 12);
            // Uses the odd positions 29 and 31, which would throw at normal speed. The volumes
            // rise 10, 14, 18, 22, and the first replaces the hat that the loop above put at 28.
            if (fine)  // a 32nd-note hat flutter before the next bar
                for (int x = 0; x < 4; ++x) drum(s, kHatCh, kHat, at + kBar - 4 + x, 10 + 4 * x);
            break;
        case Drums::kBreak:
            for (int e = kEighth; e < kBar; e += kBeat) drum(s, kHatCh, kHat, at + e, 14);
            drum(s, kClapCh, kClap, at + 3 * kBeat, 24);
            break;
    }
}

void write_fill(Sheet& s, Fill fill, bool fine) {
    switch (fill) {
        case Fill::kNone:
        case Fill::kStop: break;
        case Fill::kRoll: {
            // Snare in eighths, then sixteenths, then (at speed 3) 32nds, rising.
            const int step_late = fine ? 1 : kSixteenth;
            // The step shrinks from 4 to 2 at the second beat and to 1 or 2 at the fourth. The
            // volume follows the position, 14 at the start, 32 in the middle and 48 at position
            // 31. Hits that meet a snare of the groove replace it.
            for (int pos = 0; pos < kBar;) {
                const int step = pos < kBeat ? kEighth : pos < 3 * kBeat ? kSixteenth : step_late;
                drum(s, kSnareCh, kSnare, kLastBar + pos, 14 + 36 * pos / kBar);
                pos += step;
            }
            break;
        }
        case Fill::kToms: {
            // The toms are the kick sample played 19 down to 4 semitones above its own pitch. They
            // have their own channel, so the groove's kick goes on beneath them.
            static constexpr int kToms[] = {79, 79, 76, 74, 72, 72, 67, 64};
            for (int i = 0; i < 8; ++i)
                drum(s, kPercCh, kKick, kOrderLength - 2 * kBeat + i * kSixteenth, 40, kToms[i]);
            break;
        }
    }
}

// Writes the groove, then cuts it, then adds the fill. A fill placed before the cut could be wiped
// out by it. Without a stop the cut begins at the order's end and removes nothing.
void write_drums(Sheet& s, const Plan& p) {
    const int silent_from = p.fill == Fill::kStop ? kOrderLength - 2 * kBeat : kOrderLength;
    for (int bar = 0; bar < kBars; ++bar) {
        write_drum_bar(s, p.drums, bar * kBar, s.fine());
    }
    // The stop: the groove drops out for the last two beats.
    for (int ch : {kKickCh, kSnareCh, kClapCh, kHatCh, kOpenHatCh}) s.clear(ch, silent_from);
    write_fill(s, p.fill, s.fine());
    if (p.crash) drum(s, kCrashCh, kCrash, 0, 40);
    // Two bars at 130 BPM last 3.69 s, the length of the riser, so its peak leads straight into
    // the next order. It shares the crash channel and cuts off whatever is left of a crash from
    // position 0.
    if (p.riser) drum(s, kCrashCh, kRiser, 2 * kBar, 44);
}

void write_arp(Sheet& s, const Plan& p) {
    if (!p.arp) return;
    // Indices into the chord's tones, a sixteenth each; -1 rests.
    static constexpr int kRolling[] = {0, 1, 2, 3, 1, 2, 3, 2, 0, 1, 2, 3, 2, 3, 1, 2};
    static constexpr int kEighths[] = {0, -1, 2, -1, 3, -1, 1, -1, 2, -1, 0, -1, 3, -1, 2, -1};
    static constexpr int kFalling[] = {3, 2, 1, 0, 2, 1, 0, 1, 3, 2, 1, 2, 3, 2, 0, 1};
    const int* shape = p.arp_shape == Arp::kEighths ? kEighths : p.arp_shape == Arp::kFalling ? kFalling : kRolling;
    for (int bar = 0; bar < kBars; ++bar) {
        const auto& pad = p.chords[bar].pad;
        // The chord an octave up plus its lowest tone two octaves up: A minor gives 69, 72, 76 and
        // 81. The shapes above index these four, so they may hold only -1 to 3.
        const std::array<int, 4> tones = {pad[0] + 12, pad[1] + 12, pad[2] + 12, pad[0] + 24};
        for (int i = 0; i < 16; ++i) {
            // A rest writes no key-off, so the note before it rings on and dies by its own
            // envelope.
            if (shape[i] < 0) continue;
            const int pos = bar * kBar + i * kSixteenth;
            // The third sixteenth of each beat, the offbeat eighth, is played 6 louder.
            s.note(kArpCh, pos, tones[shape[i]], kPluck, i % 4 == 2 ? p.arp + 6 : p.arp);
        }
    }
}

// Plays a phrase on one channel, either as written or, given a progression, as the second voice
// below it. The delay moves notes and releases together, which is how the echo is made.
void write_melody(Sheet& s, int ch, const Phrase& notes, int shift, int delay, int volume,
                  const Progression* harmonise = nullptr) {
    for (const Note& n : notes) {
        // The chord is the one of the bar in which the note starts, without the delay, and a note
        // held over the bar line keeps it. The shift is added afterwards, so melody and harmony
        // keep their distance when the lead goes up an octave.
        const int pitch = harmonise ? harmony_below(n.midi, (*harmonise)[n.start / kBar]) : n.midi;
        s.note(ch, n.start + delay, pitch + shift, kLead, volume);
        if (!s.has_note(ch, n.start + n.length + delay)) s.release(ch, n.start + n.length + delay);
    }
}

void write_lead(Sheet& s, const Plan& p) {
    constexpr int kEchoDelay = 3 * kSixteenth;  // a dotted eighth
    if (p.lead) {
        write_melody(s, kLeadCh, *p.lead, p.lead_shift, 0, 44);
        if (p.harmony) {
            write_melody(s, kHarmonyCh, *p.lead, p.lead_shift, 0, 26, &p.chords);
            s.pan(kHarmonyCh, 0, kHarmonyPanning);
        }
        if (p.echo) {
            write_melody(s, kEchoCh, *p.lead, p.lead_shift, kEchoDelay, 18);
            // The test is needed because pan() doesn't drop late positions as note() does: an echo
            // of a note starting at 122 or later would address a row past the end.
            for (const Note& n : *p.lead)
                if (n.start + kEchoDelay < kOrderLength) s.pan(kEchoCh, n.start + kEchoDelay, kEchoPanning);
        }
    }
    // Bells ignore the note's length, as their sample is not looped and fades out by itself.
    if (p.bells)
        for (const Note& n : *p.bells) s.note(kBellCh, n.start, n.midi, kBell, 34);
}

// The layers write to separate channels, so their order is free; only finish() has to be last,
// when it can see which held channels start with a note.
xm::Pattern compose(const Plan& p) {
    Sheet s(p.speed);
    write_pads(s, p);
    write_bass(s, p);
    write_drums(s, p);
    write_arp(s, p);
    write_lead(s, p);
    return s.finish();
}

// ---------------------------------------------------------------------------
// The song.

std::vector<Plan> song() {
    using D = Drums;
    using B = Bass;
    using P = Pads;
    using F = Fill;
    // The position in this list is the order number on which the scenes are paced, so adding or
    // removing an entry shifts the music against the pictures for everything after it.
    return {
        // Opening: sunrise and the unrolling picture.
        {.chords = kDawn, .pads = P::kSwellIn},
        {.chords = kDawn, .bass = B::kLong, .bells = &kDawnBells},
        {.chords = kDawnLead, .drums = D::kTick, .bass = B::kLong, .bells = &kMorningBells},
        {.chords = kDawnLead,
         .drums = D::kPulse,
         .bass = B::kLong,
         .arp = 20,
         .arp_shape = Arp::kEighths,
         .bells = &kDawnBells},
        // Build-up: the fire tunnel.
        {.chords = kTheme, .drums = D::kBuild, .bass = B::kEighths, .arp = 22},
        {.speed = kFineSpeed,
         .chords = kTheme,
         .drums = D::kBuild,
         .bass = B::kEighths,
         .arp = 26,
         .fill = F::kRoll,
         .riser = true},
        // The full groove: drifting colours.
        {.chords = kTheme, .drums = D::kFull, .bass = B::kRolling, .pads = P::kPump, .arp = 24, .crash = true},
        {.chords = kTurn, .drums = D::kFull, .bass = B::kRolling, .pads = P::kPump, .arp = 24, .fill = F::kToms},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 24,
         .bells = &kGrooveBells,
         .crash = true},
        {.chords = kBridge,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 24,
         .bells = &kBridgeBells,
         .fill = F::kRoll,
         .riser = true},
        // The main theme under the zoomer.
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 20,
         .lead = &kHook,
         .echo = true,
         .crash = true},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 20,
         .lead = &kAnswer,
         .echo = true},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 20,
         .lead = &kHook,
         .echo = true,
         .harmony = true,
         .crash = true},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 20,
         .lead = &kAnswer,
         .echo = true,
         .harmony = true,
         .fill = F::kToms},
        // Bridge.
        {.chords = kBridge,
         .drums = D::kLight,
         .bass = B::kEighths,
         .pads = P::kLong,
         .arp = 18,
         .arp_shape = Arp::kFalling,
         .lead = &kRise,
         .echo = true,
         .crash = true},
        {.chords = kBridge,
         .drums = D::kLight,
         .bass = B::kEighths,
         .pads = P::kLong,
         .arp = 22,
         .arp_shape = Arp::kFalling,
         .lead = &kSummit,
         .echo = true,
         .fill = F::kStop,
         .riser = true},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kDrive,
         .pads = P::kPump,
         .arp = 22,
         .lead = &kHook,
         .echo = true,
         .harmony = true,
         .crash = true},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kDrive,
         .pads = P::kPump,
         .arp = 22,
         .lead = &kAnswer,
         .echo = true,
         .harmony = true},
        // Breakdown: the drums fall away, bells carry the counter-melody.
        {.chords = kTurn, .drums = D::kNone, .bass = B::kLong, .pads = P::kLong, .bells = &kCounter},
        {.chords = kTurn,
         .drums = D::kBreak,
         .bass = B::kLong,
         .pads = P::kLong,
         .arp = 20,
         .bells = &kCounterHigh,
         .fill = F::kRoll,
         .riser = true},
        // Counter-melody on the lead over the turn.
        {.chords = kTurn,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 22,
         .lead = &kCounter,
         .echo = true,
         .crash = true},
        {.chords = kTurn,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 22,
         .lead = &kCounterHigh,
         .echo = true,
         .harmony = true,
         .fill = F::kToms},
        // Half time at speed 3: the groove sits back, the hats flutter.
        {.speed = kFineSpeed,
         .chords = kTheme,
         .drums = D::kHalf,
         .bass = B::kHalf,
         .pads = P::kLong,
         .arp = 22,
         .arp_shape = Arp::kEighths,
         .lead = &kHook,
         .echo = true,
         .crash = true},
        {.speed = kFineSpeed,
         .chords = kTheme,
         .drums = D::kHalf,
         .bass = B::kHalf,
         .pads = P::kLong,
         .arp = 24,
         .arp_shape = Arp::kEighths,
         .lead = &kAnswer,
         .echo = true,
         .fill = F::kRoll,
         .riser = true},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kDrive,
         .pads = P::kPump,
         .arp = 24,
         .lead = &kHook,
         .echo = true,
         .harmony = true,
         .bells = &kGrooveBells,
         .crash = true},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kDrive,
         .pads = P::kPump,
         .arp = 24,
         .lead = &kAnswer,
         .echo = true,
         .harmony = true,
         .bells = &kGrooveBells,
         .fill = F::kToms},
        {.chords = kBridge,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kLong,
         .arp = 20,
         .arp_shape = Arp::kFalling,
         .lead = &kRise,
         .echo = true,
         .harmony = true,
         .crash = true},
        {.chords = kBridge,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kLong,
         .arp = 24,
         .arp_shape = Arp::kFalling,
         .lead = &kSummit,
         .echo = true,
         .fill = F::kStop,
         .riser = true},
        // Climax: the hook an octave up over its own harmony.
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kDrive,
         .pads = P::kPump,
         .arp = 24,
         .lead = &kHook,
         .lead_shift = 12,
         .echo = true,
         .harmony = true,
         .crash = true},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kDrive,
         .pads = P::kPump,
         .arp = 24,
         .lead = &kAnswer,
         .lead_shift = 12,
         .echo = true,
         .harmony = true},
        {.chords = kTurn,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 24,
         .lead = &kCounterHigh,
         .echo = true,
         .harmony = true,
         .crash = true},
        {.chords = kTheme,
         .drums = D::kFull,
         .bass = B::kRolling,
         .pads = P::kPump,
         .arp = 22,
         .lead = &kAnswer,
         .echo = true,
         .harmony = true,
         .fill = F::kToms},
        // Outro: the closing pictures; everything thins out to the pad.
        {.chords = kTheme,
         .drums = D::kPulse,
         .bass = B::kLong,
         .pads = P::kLong,
         .arp = 16,
         .bells = &kGrooveBells,
         .crash = true},
        {.chords = kDawnLead, .drums = D::kTick, .bass = B::kLong, .pads = P::kLong, .bells = &kMorningBells},
        {.chords = kDawn, .bass = B::kLong, .pads = P::kLong, .bells = &kDawnBells},
        {.chords = kHome, .pads = P::kFadeOut, .bells = &kLastBell},
    };
}

}  // namespace

xm::Module make_module() {
    xm::Module m;
    m.name = "morvane";
    m.channels = kChannels;
    m.initial_speed = kNormalSpeed;
    m.bpm = kBpm;
    // Pattern cells name an instrument by number, so the order of this list has to agree with
    // constants such as kPad and kKick.
    m.instruments = make_instruments();
    for (const Plan& plan : song()) {
        xm::Pattern p = compose(plan);
        // Orders that came out alike share one pattern.
        std::size_t index = 0;
        while (index < m.patterns.size() && !(m.patterns[index] == p)) ++index;
        // The search compares whole patterns, including the speed command, and ends at the list's
        // size when none matches. Only then is a new pattern stored, while the order list below
        // gets an entry either way.
        if (index == m.patterns.size()) m.patterns.push_back(std::move(p));
        // There are 36 plans and at most one new pattern for each, so the index fits in a byte.
        m.orders.push_back(static_cast<std::uint8_t>(index));
    }
    return m;
}

}  // namespace soundtrack
