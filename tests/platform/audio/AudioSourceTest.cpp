/*
 * Checks that an AudioSource set to play on awake copes with a clip that is still being made in
 * the background. The source reports itself as playing straight away, but the mixer gains a voice
 * once the clip is ready and a frame has run.
 */
#include "support/TestWorld.h"

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace jw;
using jw::test::TestWorld;

TEST(AudioSource, MusicAskedForBeforeItIsMadeStartsOnceReady) {
    setenv("JW_AUDIO", "none", 1);
    Sounds::preloadInBackground();
    if (!Sounds::pending("music")) GTEST_SKIP() << "the music was made before the test could ask for it";
    TestWorld w;
    w.load(R"({"objects": [{"id": 1, "name": "Music", "components": [
      {"type": "AudioSource", "clip": "music", "playOnAwake": true, "loop": true, "music": true}]}]})");
    auto* source = w.get<AudioSource>("Music");
    ASSERT_TRUE(source);
    const int before = Audio::mixer().activeVoices();
    w.frame();
    // The frame went on without the music (it is still being made) but counts it as playing.
    EXPECT_TRUE(Sounds::pending("music"));
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(Audio::mixer().activeVoices(), before);

    // Waits up to 1000 times 10 ms, running frames throughout.
    for (int i = 0; i < 1000 && Sounds::pending("music"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        w.frame();
    }
    ASSERT_FALSE(Sounds::pending("music"));
    // The clip can become ready after the loop's last frame, so one more lets the source start it.
    w.frame();
    EXPECT_EQ(Audio::mixer().activeVoices(), before + 1);
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}
