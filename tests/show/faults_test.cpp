// Every call of the show that can fail, failed, one run at a time, at its
// first use and at a later one; locks granted without an address; surfaces
// lost at any moment. Each run shows the boxes that its failure calls for,
// or none where the program goes on without the call, ends without a crash
// or a hang, and leaves nothing behind, the sound stopped.
//
// A place is a call site of the program, told apart by the calls on the
// stack above the failable call in a clean run; the same run gives every
// use of each place, counted the way virtual_time::fail_call counts.
#include <execinfo.h>

#include <array>
#include <map>
#include <random>
#include <set>

#include "show/sweep.h"

namespace {

using platform::Call;
using show::Outcome;
using test::Box;

constexpr int site_depth = 5;
using Site = std::array<void*, site_depth>;

// What each kind of call fails with in these runs: what it would plausibly
// answer on a real machine.
HRESULT failure_code(Call call) {
    switch (call) {
        case Call::DirectDrawCreate: return DDERR_NODIRECTDRAWHW;
        case Call::SetCooperativeLevel: return DDERR_EXCLUSIVEMODEALREADYSET;
        case Call::QueryInterface: return E_NOINTERFACE;
        case Call::SetDisplayMode: return DDERR_INVALIDMODE;
        case Call::CreateSurface: return DDERR_OUTOFVIDEOMEMORY;
        case Call::GetAttachedSurface: return DDERR_NOTFOUND;
        case Call::Lock: return DDERR_SURFACEBUSY;
        case Call::Blt:
        case Call::BltFast: return DDERR_GENERIC;
        case Call::IsLost:
        case Call::Flip: return DDERR_SURFACELOST;
        case Call::SetColorKey: return DDERR_NOCOLORKEYHW;
        case Call::FindResource: return ERROR_RESOURCE_NAME_NOT_FOUND;
        default: return DDERR_GENERIC;
    }
}

// The reports that failures call for: every label the program gives its
// calls, with the boxes that follow.
struct DisplayStep {
    Call call;
    const char* label;
    const char* message;  // of the "Fehler" box that follows, from InitDirectDraw
};
const DisplayStep display_steps[] = {
    {Call::SetCooperativeLevel, "SETCOOPERATIVELEVEL",
     "Umschaltung auf den Bildschirmexclusiv-Modus ist fehlgeschlagen!"},
    {Call::QueryInterface, "Queryinterface", "DDraw-Interface Fehler"},
    {Call::SetDisplayMode, "Setdisplaymode", "der gewünschte Grafikmodus wird von der Hardware nicht unterstützt!"},
    {Call::CreateSurface, "CREATESURFACE screen", "der primäre Screen konnte nicht aktiviert werden"},
    {Call::GetAttachedSurface, "getattachtedsurface", "der backbuffer konnte nicht aktiviert werden"},
};
struct Picture {
    int resource;
    const char* label;
};
const Picture pictures[] = {
    {139, "initgfx IDR_DATA6"}, {131, "initgfx font.tga"}, {145, "initgfx tvk_8x8_digi.tga"},
    {137, "initgfx"},           {138, "initgfx"},          {147, "initgfx"},
    {148, "initgfx"},           {133, "initgfx"},          {134, "initgfx"},
    {135, "initgfx"},
};
// Surfaces refused in both memories: the second attempt's label, then the
// "Fehler" box.
struct Surface {
    const char* label;
    const char* message;
    const char* function;
};
const Surface surfaces[] = {
    {"CreateSurface for frakscr on systemmemory", "no RAM for fragscr", "visual_loadgame"},
    {"CreateSurface for bigmap on systemmemory", "no RAM for himem", "visual_loadgame"},
    {"CreateSurface for angeige on systemmemory", "no RAM for anzeige", "visual_load"},
    {"CreateSurface for font on systemmemory", "no RAM for band", "visual_load"},
    {"CreateSurface for sun on systemmemory", "no RAM", "init_sunrise"},
    {"CreateSurface for frakscr on systemmemory", "no RAM for dreh", "do_title"},
    {"CreateSurface for bigmap on systemmemory", "no RAM for himem", "dotitle"},
};
struct Drawing {
    Call call;
    const char* label;
};
const Drawing drawings[] = {
    {Call::Lock, "himem-lock for writeing"},
    {Call::Lock, "anzeige-lock for writeing"},
    {Call::Lock, "sunrise look for writeing"},
    {Call::Lock, "sun lock"},
    {Call::BltFast, "BLIT sunrise"},
    {Call::Lock, "balken lock"},
    {Call::Lock, "fade lock"},
    {Call::Lock, "logo-lock for writeing"},
    {Call::Lock, "dreh lock"},
    {Call::Blt, "BLIT dreh"},
    {Call::BltFast, "BLIT logo"},
    {Call::Lock, "frak lock"},
    {Call::Blt, "BLIT frak"},
    {Call::BltFast, "BLIT himem"},
    {Call::BltFast, "BLIT anzeige"},
    {Call::BltFast, "BLIT fade"},
};
// Locks granted without an address, where they are reported.
const char* const addressless[] = {"makemap", "init_sunrise", "sunrise_still", "bars_frame"};

Box dx(const char* label, HRESULT code) { return {"DX-Error", test::dx_box(label, code)}; }
Box fehler(const std::string& message, const std::string& function) {
    return {"Fehler", message + "\n-> in Funktion " + function + "()"};
}

struct Report {
    Call call;
    std::vector<Box> boxes;
};

enum class Fault { fail, fail_both_attempts, no_address, lose_surfaces };

// The reports a run may show: those its failure calls for, and, after an
// unlock that failed, those of the surface that stayed locked.
std::vector<Report> reports(Fault fault, Call call = Call::Count) {
    std::vector<Report> all;
    if (fault == Fault::fail && call == Call::Unlock)
        for (const auto& d : drawings) all.push_back({d.call, {dx(d.label, DDERR_SURFACEBUSY)}});
    // Lost surfaces are restored, their pictures drawn again: no report.
    if (fault == Fault::lose_surfaces) return all;
    if (fault == Fault::no_address) {
        for (const char* function : addressless) all.push_back({Call::Lock, {fehler("surfacep ist NULL", function)}});
        return all;
    }
    all.push_back({Call::DirectDrawCreate, {fehler("konnte kein DirectDraw-Objekt anlegen!", "InitDirectDraw")}});
    for (const auto& s : display_steps)
        all.push_back({s.call, {dx(s.label, failure_code(s.call)), fehler(s.message, "InitDirectDraw")}});
    for (const auto& p : pictures)
        all.push_back({Call::FindResource,
                       {{"error", "Bild " + std::to_string(p.resource) + " im RESOURCE nicht gefunden! Error=" +
                                      std::to_string(ERROR_RESOURCE_NAME_NOT_FOUND)},
                        dx(p.label, picture_not_found)}});
    for (const auto& s : surfaces)
        all.push_back(
            {Call::CreateSurface, {dx(s.label, failure_code(Call::CreateSurface)), fehler(s.message, s.function)}});
    for (const auto& d : drawings) all.push_back({d.call, {dx(d.label, failure_code(d.call))}});
    all.push_back({Call::AudioOpen, {{"Sound Error", "no sound support detected"}}});
    all.push_back({Call::FindResource, {{"Sound Error", "Error loading song"}}});
    return all;
}

// The clean run's failable calls.
struct Traced {
    Call call;
    int nth;
    Site site;
    int64_t at_ms;
    std::string scene;
};
std::vector<Traced> traced;

void trace(Call call, int nth) {
    void* frames[2 + site_depth] = {};
    int depth = backtrace(frames, static_cast<int>(std::size(frames)));
    Site site{};
    for (int i = 2; i < depth; ++i) site[i - 2] = frames[i];  // above the hook and the backend
    auto scenes = virtual_time::debug_texts();
    std::string scene = scenes.empty() ? "start" : scenes.back().text.substr(0, scenes.back().text.size() - 1);
    traced.push_back({call, nth, site, virtual_time::now_ms(), scene});
}

struct Place {
    Call call;
    std::vector<int> uses;  // the call's numbers
    std::vector<int64_t> at_ms;
    std::vector<std::string> scenes;
};

struct Reference {
    Outcome outcome;
    std::vector<Place> places;  // in the order of their first use
};

const Reference& reference() {
    static Reference r;
    if (!r.places.empty()) return r;
    show::fresh_program(show::Song::paced, false);
    traced.clear();
    virtual_time::on_failable_call(trace);
    r.outcome = show::run_program();
    virtual_time::on_failable_call(nullptr);
    EXPECT_EQ(r.outcome.status, 0) << show::timeline(r.outcome);
    std::map<std::pair<Call, Site>, size_t> index;
    for (const auto& t : traced) {
        // A window that cannot be made ends the process at once, as the
        // shell's own tests show.
        if (t.call == Call::CreateWindow) continue;
        auto [it, added] = index.emplace(std::pair{t.call, t.site}, r.places.size());
        if (added) r.places.push_back({t.call, {}, {}, {}});
        Place& p = r.places[it->second];
        p.uses.push_back(t.nth);
        p.at_ms.push_back(t.at_ms);
        p.scenes.push_back(t.scene);
    }
    return r;
}

struct Trial {
    Fault fault;
    Call call;
    int nth;        // of the call that fails, or of the lock without an address
    int64_t at_ms;  // in the clean run
    std::string scene;

    std::string told() const {
        const char* how[] = {"failed", "failed in both attempts", "without an address", "lost surfaces"};
        std::string text = fault == Fault::lose_surfaces ? "surfaces lost"
                                                         : std::string(platform::call_name(call)) + " #" +
                                                               std::to_string(nth) + " " + how[static_cast<int>(fault)];
        return text + " at " + std::to_string(at_ms) + " ms, in the " + scene;
    }
};

struct Tally {
    int runs = 0, reported = 0, went_on = 0, stopped_silently = 0;

    void print(const char* what) const {
        std::printf(
            "%s: %d runs, %d reported in boxes, %d went on to the end, %d ended without a box as their "
            "scene says\n",
            what, runs, reported, went_on, stopped_silently);
    }
};

Outcome attempt(const Trial& r, const Reference& ref) {
    show::fresh_program(show::Song::paced, false);
    show::Watching watching;
    watching.limit_ms = ref.outcome.end_ms + 60'000;
    switch (r.fault) {
        case Fault::fail: virtual_time::fail_call(r.call, r.nth, failure_code(r.call)); break;
        case Fault::fail_both_attempts: virtual_time::fail_call(r.call, r.nth, failure_code(r.call), 2); break;
        case Fault::no_address: virtual_time::lock_without_pointer(r.nth); break;
        case Fault::lose_surfaces: watching.moments.push_back({r.at_ms, virtual_time::lose_surfaces}); break;
    }
    return show::run_program(std::move(watching));
}

constexpr int64_t prompt_ms = 40;
constexpr int64_t ending_ms = 2 * 7250 + 14500;
// A spoiled flip moves the show's frames by a refresh at most.
constexpr int64_t normal_end_slack_ms = 50;
// After a report the show ends at its scene's next look at the display: the
// drop-in first waits for its order, an ending picture for its hold.
constexpr int64_t reported_end_ms = 7250 + 500;

// What the run showed, in a line of the test's output.
void print(const Trial& r, const Outcome& o) {
    std::string shown = "no box";
    if (!o.boxes.empty()) {
        const std::string& text = o.boxes[0].text;
        auto in = text.find("in Function ");
        shown = "[" + o.boxes[0].caption + "] " +
                (in == std::string::npos ? text.substr(0, text.find('\n'))
                                         : text.substr(in + 12, text.find('\n') - in - 12));
        if (o.boxes.size() > 1) shown += " and [" + o.boxes[1].caption + "]";
    }
    std::printf("  %-58s exit %d at %6lld ms: %s\n", r.told().c_str(), o.status, static_cast<long long>(o.end_ms),
                shown.c_str());
}

void judge(const Trial& r, const Outcome& o, const Reference& ref, Tally& tally, std::set<size_t>* reports_seen) {
    print(r, o);
    SCOPED_TRACE(r.told() + "\n" + show::timeline(o));
    ++tally.runs;
    show::expect_all_released(o);
    EXPECT_EQ(o.status, o.boxes.empty() ? 0 : 1) << "exit status 1 after a failure box, else 0";
    if (!o.boxes.empty()) {
        ++tally.reported;
        auto expected = reports(r.fault, r.call);
        bool known = false;
        for (size_t i = 0; i < expected.size(); ++i) {
            bool consequence = r.fault != Fault::fail || r.call == Call::Unlock;
            if ((consequence || expected[i].call == r.call) && expected[i].boxes == o.boxes) {
                known = true;
                if (reports_seen) reports_seen->insert(i);
            }
        }
        EXPECT_TRUE(known) << "boxes that this failure does not call for";
        EXPECT_LE(o.end_ms, o.first_box_ms + reported_end_ms) << "the show went on after the report";
        return;
    }
    // A failure that is not reported changes nothing beyond the frame, but
    // for the locks without an address that end their scene.
    bool title_frame = r.fault == Fault::no_address && r.scene == "title";
    bool zoomer_frame = r.fault == Fault::no_address && r.scene == "zoomer";
    if (title_frame) {
        ++tally.stopped_silently;
        EXPECT_TRUE(o.aborted);
        EXPECT_LE(o.end_ms, r.at_ms + prompt_ms) << "the title's frame ends the show";
    } else if (zoomer_frame) {
        ++tally.stopped_silently;
        EXPECT_FALSE(o.aborted);
        int64_t ending = show::start_of(o.scenes, "ending");
        EXPECT_LE(ending, r.at_ms + prompt_ms) << "the zoomer's frame ends the zoomer";
        EXPECT_GE(o.end_ms - ending, ending_ms) << "the whole ending is shown";
    } else {
        ++tally.went_on;
        EXPECT_FALSE(o.aborted);
        EXPECT_TRUE(o.shown("ending"));
        EXPECT_NEAR(double(o.end_ms), double(ref.outcome.end_ms), normal_end_slack_ms) << "the show went on to its end";
    }
}

// One use of a place drawn by seed from all but its first.
int later_use(const Place& p, std::mt19937& random) {
    return std::uniform_int_distribution<int>(1, static_cast<int>(p.uses.size()) - 1)(random);
}

class Faults : public show::Sweep {};

// A place used a few times only, such as the loading of the ending's three
// pictures, fails at each of its uses.
constexpr size_t few_uses = 3;

TEST_F(Faults, EveryPlaceFailsAtItsFirstUse) {
    const Reference& ref = reference();
    Tally tally;
    std::set<size_t> seen;
    auto places = show::sample(ref.places);
    for (const Place& p : places)
        for (size_t use = 0; use < (p.uses.size() <= few_uses ? p.uses.size() : 1); ++use) {
            Trial r{Fault::fail, p.call, p.uses[use], p.at_ms[use], p.scenes[use]};
            Outcome o = attempt(r, ref);
            judge(r, o, ref, tally, &seen);
            // A surface that can be had in system memory after all: then neither.
            if (p.call == Call::CreateSurface && o.boxes.empty()) {
                r.fault = Fault::fail_both_attempts;
                judge(r, attempt(r, ref), ref, tally, &seen);
            }
        }
    tally.print("failable places failed at their first use");
    std::printf("%zu places in the clean run\n", ref.places.size());
    if (places.size() < ref.places.size()) return;  // a sample
    auto all = reports(Fault::fail);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_TRUE(seen.count(i)) << "no run showed the report " << all[i].boxes[0];
}

TEST_F(Faults, EveryPlaceUsedOftenFailsAtASeededLaterUse) {
    const Reference& ref = reference();
    std::mt19937 random(show::sweep_seed);
    std::vector<Trial> runs;
    for (const Place& p : ref.places)
        if (p.uses.size() > few_uses) {
            int use = later_use(p, random);
            runs.push_back({Fault::fail, p.call, p.uses[use], p.at_ms[use], p.scenes[use]});
        }
    Tally tally;
    for (const Trial& r : show::sample(runs)) judge(r, attempt(r, ref), ref, tally, nullptr);
    tally.print("failable places failed at a later use");
}

// The locks are granted in the order they are asked for, so a lock's number
// among the granted ones is its number among all.
TEST_F(Faults, LocksWithoutAnAddressAtFirstAndLaterUse) {
    const Reference& ref = reference();
    std::mt19937 random(show::sweep_seed + 1);
    std::vector<Trial> runs;
    for (const Place& p : ref.places) {
        if (p.call != Call::Lock) continue;
        runs.push_back({Fault::no_address, p.call, p.uses[0], p.at_ms[0], p.scenes[0]});
        if (p.uses.size() > 1) {
            int use = later_use(p, random);
            runs.push_back({Fault::no_address, p.call, p.uses[use], p.at_ms[use], p.scenes[use]});
        }
    }
    Tally tally;
    std::set<size_t> seen;
    auto sampled = show::sample(runs);
    for (const Trial& r : sampled) judge(r, attempt(r, ref), ref, tally, &seen);
    tally.print("locks granted without an address");
    if (sampled.size() < runs.size()) return;
    auto all = reports(Fault::no_address);
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_TRUE(seen.count(i)) << "no run showed the report " << all[i].boxes[0];
}

TEST_F(Faults, SurfacesLostAtSeededMoments) {
    const Reference& ref = reference();
    std::mt19937 random(show::sweep_seed + 2);
    std::uniform_int_distribution<int64_t> moment(1, ref.outcome.end_ms - 1);
    std::vector<Trial> runs;
    for (int i = 0; i < 40; ++i) {
        int64_t at = moment(random);
        runs.push_back({Fault::lose_surfaces, Call::Count, 0, at, show::scene_at(ref.outcome.scenes, at)});
    }
    std::sort(runs.begin(), runs.end(), [](const Trial& a, const Trial& b) { return a.at_ms < b.at_ms; });
    Tally tally;
    for (const Trial& r : show::sample(runs)) judge(r, attempt(r, ref), ref, tally, nullptr);
    tally.print("surfaces lost");
}

// A lock refused while the drop-in's picture unrolls is reported, which
// releases the display; the drop-in still waits for its order, and the title
// then finds no display to make its surfaces on and ends the show.
TEST_F(Faults, ALockRefusedInTheDropInEndsTheShowWhenTheTitleWouldBegin) {
    const Reference& ref = reference();
    auto first_in = [&](const std::string& scene) {
        for (const Place& p : ref.places)
            for (size_t use = 0; use < p.uses.size(); ++use)
                if (p.call == Call::Lock && p.scenes[use] == scene)
                    return Trial{Fault::fail, p.call, p.uses[use], p.at_ms[use], scene};
        return Trial{};
    };
    Trial r = first_in("drop-in");
    ASSERT_EQ(r.call, Call::Lock);
    Outcome o = attempt(r, ref);
    SCOPED_TRACE(show::timeline(o));
    EXPECT_EQ(o.boxes, std::vector<Box>{dx("fade lock", DDERR_SURFACEBUSY)});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.aborted);
    EXPECT_EQ(show::start_of(o.scenes, "title"), show::start_of(ref.outcome.scenes, "title"))
        << "the drop-in waited for its order";
    // The shutdown's look into the message queue takes the idle millisecond.
    EXPECT_LE(o.end_ms - show::start_of(o.scenes, "title"), 1) << "no title frame";
    show::expect_all_released(o);
}

}  // namespace
