/*
 * Checks tones, PCM sources, the wave file reader and the playing of one sound at a time, without
 * needing an audio device for most of it. The fixture installs a sink that drains a source into a
 * wave file during PlaySound, and Played reads that file back, so these tests pass through
 * ReadWaveFile too. A source that ends before the sink's limit has finished when PlaySound
 * returns; one that fills the limit counts as playing until it is stopped. The reader's own tests
 * build their files byte by byte, and two tests use the real audio output and media player.
 */
#include <gtest/gtest.h>

#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

#include "platform/media_player.h"
#include "platform/sound.h"
#include "tests/platform/wave_file_sink.h"

namespace krv {
namespace {

// GoogleTest makes a new fixture object for each test, so folder, sink and the sink's stop count
// start afresh.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ends in a slash because the tests append bare file names to it.
        dir = tmp.path().toStdString() + "/";
        sink = std::make_unique<TWaveFileSink>(dir + "played.wav");
        SetSoundSink(sink.get());
    }
    // The fixture owns the sink and SetSoundSink gets a bare pointer, so the sink is taken out
    // before the members are destroyed.
    void TearDown() override { SetSoundSink(nullptr); }

    QTemporaryDir tmp;
    std::string dir;
    std::unique_ptr<TWaveFileSink> sink;
};

TEST_F(SoundTest, TonesLastTheirTimeAtTheirFrequency) {
    const struct {
        int frequency, ms;
    } cases[] = {{440, 200}, {1000, 50}, {37, 1000}, {8000, 100}};
    // The tolerance follows from the length: one crossing in 50 ms is 20 Hz, while over the 1000
    // ms tone it is 1 Hz.
    for (const auto& c : cases) {
        PlaySound(ToneSource(c.frequency, c.ms));
        const TPcmSound played = sink->Played();
        EXPECT_EQ(played.rate, ToneRate) << c.frequency;
        EXPECT_EQ(played.channels, 1);
        EXPECT_EQ(played.samples.size(), size_t(c.ms) * ToneRate / 1000) << c.frequency;
        // One crossing more or less over the whole tone.
        EXPECT_NEAR(Frequency(played), c.frequency, 1000.0 / c.ms) << c.frequency;
        // The tone ended before the sink's limit was reached, so nothing is left playing.
        EXPECT_FALSE(SoundPlaying());
    }
}

TEST_F(SoundTest, ToneWithNothingToHearMakesNoSound) {
    // Zero or negative frequency, zero or negative length, and a frequency just above half the
    // sample rate, which samples at that rate cannot represent.
    const struct {
        int frequency, ms;
    } cases[] = {{0, 100}, {-440, 100}, {440, 0}, {440, -5}, {ToneRate / 2 + 1, 100}};
    for (const auto& c : cases) EXPECT_EQ(ToneSource(c.frequency, c.ms), nullptr) << c.frequency << " " << c.ms;
    // A tone far longer than memory would hold is made as it plays.
    auto longTone = ToneSource(440, 2'000'000'000);
    ASSERT_NE(longTone, nullptr);
    std::vector<int16_t> buf(1000);
    // The tone would last about 23 days, yet the first thousand samples are there at once and the
    // buffer is filled completely.
    EXPECT_EQ(longTone->Read(buf.data(), buf.size()), buf.size());
}

TEST_F(SoundTest, WaveFilesOfEachCodingReadAs16Bits) {
    // The samples 0, half, lowest and nearly highest in each coding.
    const std::vector<int16_t> expect = {0, 0x4000, -0x8000, 0x7F00};
    std::string u8, s16, s24, s32, f32;
    for (int16_t v : expect) {
        // Eight-bit wave samples are unsigned around 128: 0x4000 becomes 192, -0x8000 becomes 0
        // and 0x7F00 becomes 255. The expected values all have a zero low byte, so this coding
        // loses nothing and can share the comparison.
        u8 += char((v >> 8) + 128);
        PutLe(s16, uint16_t(v), 2);
        // The wider codings keep the 16-bit value in their top bits with zeros below, so reading
        // them as 16 bits gives it back exactly.
        PutLe(s24, uint32_t(int32_t(v) << 8), 3);
        PutLe(s32, uint32_t(int32_t(v) << 16), 4);
        // Full scale is 1.0 for floats: 0x4000 becomes 0.5, -0x8000 becomes -1.0 and 0x7F00
        // becomes 0.9921875, each exact in a float.
        float f = float(v) / 32768.0f;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutLe(f32, bits, 4);
    }
    // The extensible header names its coding in the first two bytes of its sub-format.
    std::string ext;
    PutLe(ext, 1, 2);
    PutLe(ext, 2, 2);
    PutLe(ext, 8000, 4);
    // 8000 frames a second of two 16-bit samples: 4 bytes a frame, 32000 bytes a second.
    PutLe(ext, 32000, 4);
    PutLe(ext, 4, 2);
    PutLe(ext, 16, 2);
    // Counts the bytes that follow it in the chunk: 2 + 4 + 2 + 14 = 22, which makes the chunk 40
    // bytes long.
    PutLe(ext, 22, 2);
    PutLe(ext, 16, 2);
    PutLe(ext, 3, 4);
    PutLe(ext, 1, 2);
    ext += std::string(14, '\x10');
    std::string extFile = "WAVEfmt ";
    PutLe(extFile, uint32_t(ext.size()), 4);
    extFile += ext + "data";
    PutLe(extFile, uint32_t(s16.size()), 4);
    extFile += s16;
    std::string riff = "RIFF";
    PutLe(riff, uint32_t(extFile.size()), 4);

    const struct {
        const char* name;
        std::string bytes;
        int rate, channels;
    } cases[] = {
        {"u8", WaveBytes(1, 1, 11025, 8, u8), 11025, 1},
        {"s16 stereo", WaveBytes(1, 2, 44100, 16, s16), 44100, 2},
        {"s24", WaveBytes(1, 1, 48000, 24, s24), 48000, 1},
        {"s32", WaveBytes(1, 1, 22050, 32, s32), 22050, 1},
        {"float", WaveBytes(3, 1, 8000, 32, f32), 8000, 1},
        {"extensible", riff + extFile, 8000, 2},
        // A chunk of odd size before the data is padded to an even length.
        {"odd chunk", WaveBytes(1, 1, 8000, 16, s16, std::string("LIST\x03\0\0\0abc\0", 12)), 8000, 1},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "w.wav";
        WriteBytes(path, c.bytes);
        // Fresh for each case, so a result left by the case before cannot pass for this one's.
        TPcmSound pcm;
        ASSERT_TRUE(ReadWaveFile(path, pcm)) << c.name;
        EXPECT_EQ(pcm.rate, c.rate) << c.name;
        EXPECT_EQ(pcm.channels, c.channels) << c.name;
        // Stereo samples stay interleaved in one vector, so the same four values serve as four
        // mono or two stereo frames.
        EXPECT_EQ(pcm.samples, expect) << c.name;
    }
}

TEST_F(SoundTest, DataCutShortKeepsTheWholeFramesThere) {
    std::string data;
    // Ten bytes: two stereo frames of 4 bytes and the left half of a third.
    for (int v : {1, 2, 3, 4, 5}) PutLe(data, uint32_t(v), 2);
    std::string bytes = WaveBytes(1, 2, 8000, 16, data);
    // The header promises five samples more than the file holds; the fifth sample's frame is cut.
    const size_t sizeAt = bytes.find("data") + 4;
    // The size is little-endian and its other three bytes are zero, so changing the lowest one
    // turns 10 into 20.
    bytes[sizeAt] = char(20);
    WriteBytes(dir + "cut.wav", bytes);
    TPcmSound pcm;
    ASSERT_TRUE(ReadWaveFile(dir + "cut.wav", pcm));
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST_F(SoundTest, UnreadableWaveFilesAreRefusedWithoutWaiting) {
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    const std::string s16("\1\0\2\0", 4);
    WriteBytes(dir + "wave.wav", WaveBytes(1, 1, 8000, 16, s16));
    ASSERT_EQ(::mkdir((dir + "folder.wav").c_str(), 0700), 0);
    // Opening a pipe for reading normally blocks until someone writes, so a reader that simply
    // opened this path would hang the test.
    ASSERT_EQ(::mkfifo((dir + "fifo.wav").c_str(), 0600), 0);
    std::string noData = WaveBytes(1, 1, 8000, 16, s16);
    // The replacement has the same length, so the sizes in the file still hold and just the data
    // chunk is missing.
    noData.replace(noData.find("data"), 4, "junk");
    // From adpcm.wav down the chunks are in place and the format is what gets refused: tag 2, 12
    // bits, 64-bit floats, no channels, no rate.
    const struct {
        const char* name;
        std::string bytes; // empty: the path is made above
    } cases[] = {
        {"missing.wav", ""},
        {"folder.wav", ""},
        {"fifo.wav", ""},
        {"short.wav", "RIFF\4\0\0\0WA"},
        {"text.wav", "this is no sound at all"},
        {"avi.wav", "RIFF\4\0\0\0AVI fmt "},
        {"nodata.wav", noData},
        {"adpcm.wav", WaveBytes(2, 1, 8000, 4, s16)},
        {"12bit.wav", WaveBytes(1, 1, 8000, 12, s16)},
        {"float64.wav", WaveBytes(3, 1, 8000, 64, s16 + s16)},
        {"nochannels.wav", WaveBytes(1, 0, 8000, 16, s16)},
        {"norate.wav", WaveBytes(1, 1, 0, 16, s16)},
    };
    for (const auto& c : cases) {
        if (!c.bytes.empty()) WriteBytes(dir + c.name, c.bytes);
        TPcmSound pcm;
        EXPECT_FALSE(ReadWaveFile(dir + c.name, pcm)) << c.name;
    }
    TPcmSound pcm;
    // The same kind of file in the same folder does read, so the refusals above are not caused by
    // the surroundings.
    EXPECT_TRUE(ReadWaveFile(dir + "wave.wav", pcm));
}

TEST_F(SoundTest, PcmSoundsPlayOnceOrLoop) {
    const TPcmSound pcm{8000, 1, {1, 2, 3}};
    std::vector<int16_t> buf(8);
    auto once = PcmSource(pcm, false);
    EXPECT_EQ(once->Read(buf.data(), 2), 2u);
    // A read may return less than was asked for; the end is signalled by the 0 that the next read
    // gives, which is what the sink's loop waits for.
    EXPECT_EQ(once->Read(buf.data() + 2, 6), 1u);
    EXPECT_EQ(once->Read(buf.data(), 6), 0u);
    auto loop = PcmSource(pcm, true);
    // One read wraps round as often as needed: 3 + 3 + 2 samples.
    ASSERT_EQ(loop->Read(buf.data(), 8), 8u);
    EXPECT_EQ(buf, (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1, 2}));
    // An empty sound ends even when looped.
    EXPECT_EQ(PcmSource(TPcmSound{}, true)->Read(buf.data(), 8), 0u);
}

TEST_F(SoundTest, OneSoundAtATime) {
    PlaySound(PcmSource(TPcmSound{8000, 1, {5, 6, 7}}, true));
    EXPECT_TRUE(SoundPlaying());
    const TPcmSound looped = sink->Played();
    // The loop fills the sink's limit of 176400 samples, which is why it counts as still playing.
    // The limit is in samples, whatever the rate.
    ASSERT_EQ(looped.samples.size(), 4u * 44100);
    EXPECT_EQ(looped.samples[3], 5);
    // A new sound replaces the one still playing.
    PlaySound(ToneSource(440, 10));
    EXPECT_EQ(sink->stops, 1);
    EXPECT_FALSE(SoundPlaying());
    PlaySound(PcmSource(TPcmSound{8000, 1, {5}}, true));
    // A null source just stops what plays. The count goes from 1 to 2 although two sounds came
    // since the first, because the tone had already ended by itself.
    PlaySound(nullptr);
    EXPECT_EQ(sink->stops, 2);
    EXPECT_FALSE(SoundPlaying());
}

TEST_F(SoundTest, WaitingEndsWithTheSoundOrWhenNoLongerWanted) {
    PlaySound(ToneSource(440, 100));
    int asked = 0;
    // The callback says whether waiting is still wanted. It answers true each time here, so the
    // end of the sound has to end the wait.
    WaitForSound([&] { return ++asked > 0; });
    EXPECT_FALSE(SoundPlaying());
    // A sound that goes on is stopped once the wait is given up.
    PlaySound(PcmSource(TPcmSound{8000, 1, {1}}, true));
    int turns = 0;
    // True on turns 1 and 2, false on turn 3. The looped sound would not end by itself, so giving
    // up is the one way out.
    WaitForSound([&] { return ++turns < 3; });
    EXPECT_EQ(turns, 3);
    EXPECT_FALSE(SoundPlaying());
    EXPECT_EQ(sink->stops, 1);
}

TEST_F(SoundTest, TheAudioOutputEndsAToneWithOrWithoutADevice) {
    // Takes the fixture's sink away, so the sound goes to the program's own audio output.
    SetSoundSink(nullptr);
    PlaySound(ToneSource(440, 20));
    WaitForSound([] { return true; });
    EXPECT_FALSE(SoundPlaying());
    PlaySound(PcmSource(TPcmSound{8000, 1, {1, 2}}, true));
    StopSound();
    EXPECT_FALSE(SoundPlaying());
}

TEST_F(SoundTest, MediaPlayerOpensItsFile) {
    TMediaPlayer player;
    for (QToolButton* b :
         {player.PlayButton, player.PauseButton, player.StopButton, player.NextButton, player.PrevButton})
        EXPECT_FALSE(b->icon().isNull());
    player.FileName = dir + "no such film.mp4";
    player.Open();
    // Open passes the name on as a local file URL even though no such file exists.
    EXPECT_EQ(player.Player()->source(), QUrl::fromLocalFile(QString::fromStdString(player.FileName)));
    // A file that is not there is the player's error, not the program's.
    player.Play();
    player.Stop();
    EXPECT_NE(player.Player()->playbackState(), QMediaPlayer::PlayingState);
}

} // namespace
} // namespace krv
