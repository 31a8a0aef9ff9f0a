// The soundtrack's place in the show: it starts once the display is up, a
// failure to start ends the show, and the shutdown always stops it.
#include <gtest/gtest.h>
#include <windows.h>
#include <ddraw.h>

#include "display/errors.h"
#include "music/xm_fixture.h"
#include "backends/virtual_time/virtual_time.h"
#include "shell/shell.h"
#include "zoomer/precalc.h"

namespace {

// The number under which each case stores the module or takes it away before the show looks for
// it.
constexpr unsigned song_resource = 158;

struct Case {
    const char* what;
    // The call made to fail on its first use. Count stands for none, for the case where only the
    // song is at fault.
    platform::Call failing;
    bool song_loads;
    const char* box_text;  // the soundtrack's box, or null for the display's
};

TEST(MusicInTheShow, StartFailuresEndTheShowAndShutdownClosesTheOutput) {
    const Case cases[] = {
        {"no display: the music is never started", platform::Call::DirectDrawCreate, true, nullptr},
        {"no sound device", platform::Call::AudioOpen, true, "no sound support detected"},
        {"no song", platform::Call::Count, false, "Error loading song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        virtual_time::reset();
        // WinMain runs several times in one process, so the globals that a run leaves behind are
        // put back by hand before the next.
        restart_precalc();
        precalc_done = false;
        if (c.song_loads)
            virtual_time::set_resource(song_resource, fixture::make_xm({}));
        else
            virtual_time::remove_resource(song_resource);
        if (c.failing != platform::Call::Count) virtual_time::fail_call(c.failing, 1, DDERR_GENERIC);

        failure_reported = false;
        // Runs the whole program from its entry point, so the failure has to travel from the music
        // through the setup to the exit code.
        EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW), 1) << "a failure";
        EXPECT_TRUE(abort_flag);
        // Exactly one box: neither the shutdown nor a second report may add another. It is an
        // assertion because the first box is read next.
        ASSERT_EQ(virtual_time::message_boxes().size(), 1u);
        const auto& box = virtual_time::message_boxes()[0];
        if (c.box_text) {
            EXPECT_EQ(box.caption, "Sound Error");
            EXPECT_EQ(box.text, c.box_text);
        } else {
            EXPECT_NE(box.caption, "Sound Error");
        }
        // Holds for all three cases, also when the output had been opened and only the song failed
        // to load.
        EXPECT_FALSE(virtual_time::audio_output_open());
    }
    virtual_time::reset();
}

}  // namespace
