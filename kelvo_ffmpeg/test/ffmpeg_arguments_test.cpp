// The argument lists, texts and plans of the media service, compared whole.
#include "services/camera_media.h"
#include "services/caption_plan.h"
#include "services/concat_list.h"
#include "services/ffmpeg_arguments.h"
#include "services/job_output_check.h"
#include "services/media_info.h"

#include "qt_printers.h"

#include "kelvo/ffmpeg_runner/ffmpeg_log.h"

#include "kelvo/ffmpeg_runner/rotation_tag.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using ffmpeg_internal::lastError;

// Splits at each single space and knows no quoting, so an expected argument that holds a space
// must be added as a QStringList item of its own. Two spaces in a row would give an empty
// argument, and an empty text gives a list of one empty string, not an empty list.
QStringList words(const char* text) { return QString::fromUtf8(text).split(QLatin1Char(' ')); }
// Takes expectations put together at run time. The filter text joined in must hold no space, or it
// would be split into two arguments and the comparison would fail.
QStringList words(const QString& text) { return text.split(QLatin1Char(' ')); }

// The milliseconds are cut off, not rounded: 12345678 µs is 12345.678 ms and gives 12.345, and
// 1999 µs gives 0.001, not 0.002.
TEST(FfmpegText, SecondsHaveThreeDecimalsFromWholeMilliseconds) {
  EXPECT_EQ(secondsText(12345678us), QStringLiteral("12.345"));
  EXPECT_EQ(secondsText(0us), QStringLiteral("0.000"));
  EXPECT_EQ(secondsText(90s), QStringLiteral("90.000"));
  EXPECT_EQ(secondsText(1999us), QStringLiteral("0.001"));
  EXPECT_EQ(twoDecimals(0.8), QStringLiteral("0.80"));
}

TEST(FfmpegText, LastErrorPicksTheMostTellingLine) {
  // "Failed " has 7 characters, so with 243 more the line has 250. A telling line is cut to its
  // first 200 characters and an ellipsis (U+2026) is added, which makes an answer of 201.
  const QString long250 = QStringLiteral("Failed ") + QString(243, QLatin1Char('x'));
  // A line that tells of a failure wins wherever it stands, even when plain lines follow it. When
  // there is none, the last line that is not blank answers. Both come back trimmed, and a log of
  // nothing but white space gives an empty text.
  struct Case {
    QString log;
    QString answer;
  } cases[] = {
      {QStringLiteral("Input #0\nError opening input files: No such file or directory\n  Press [q] to stop\n\n"),
       QStringLiteral("Error opening input files: No such file or directory")},
      {QStringLiteral("a\n  Invalid data found when processing input  \nb"),
       QStringLiteral("Invalid data found when processing input")},
      {QStringLiteral("x\n") + long250 + QStringLiteral("\ny"), long250.left(200) + QChar(0x2026)},
      {QStringLiteral("frame=1\n   last line of the log, long and plain  \n\n"),
       QStringLiteral("last line of the log, long and plain")},
      {QStringLiteral("the muxer cannot write\nfile Not Found here\nok"), QStringLiteral("file Not Found here")},
      {QString(), QString()},
      {QStringLiteral(" \n\t\n"), QString()},
      // Lines are read without their level tags; the parts' names stay.
      {QStringLiteral("[info] Input #0\n[error] Error opening input files: No such file or directory\n"
                      "[info]   Press [q] to stop\n"),
       QStringLiteral("Error opening input files: No such file or directory")},
      {QStringLiteral("[AVFilterGraph @ 0x5] [error] Error initializing filter 'x'\n[info] plain"),
       QStringLiteral("[AVFilterGraph @ 0x5] Error initializing filter 'x'")},
      {QStringLiteral("[info]   last line, plain  \n"), QStringLiteral("last line, plain")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log.toStdString());
    EXPECT_EQ(lastError(c.log), c.answer);
  }
  // 300 characters with no telling word in them, so the line is reached through the fallback,
  // where the limit of 200 does not apply.
  const QString plain = QString(300, QLatin1Char('p'));
  EXPECT_EQ(lastError(plain), plain);  // the fallback line is never shortened
}

// A file's name and its tags stand in the lines FFmpeg logs as "info";
// only the lines it logs as errors tell of a full disk or a failed write,
// and only in FFmpeg's own words: the paths a job handed it are taken out
// first, in every form FFmpeg prints them (after "file:", with a control
// character as "?", from a join list), so a name that holds a line feed,
// brackets or FFmpeg's words says nothing.
TEST(FfmpegText, OnlyLinesLoggedAsErrorsTellOfAFullDiskOrAFailedWrite) {
  // The two answers are separate. "No space left on device" and "Disk quota exceeded" mean a full
  // disk and a failed write, while "File too large" and "Input/output error" after "Error closing
  // file" mean a failed write alone. Lines tagged "fatal" count like "error"; "warning" does not,
  // nor does an "[error]" that stands after an "[info]" tag.
  struct Case {
    const char* log;
    bool diskFull;
    bool writeFailed;
    // The paths as the job knows them, not as the log prints them: the row with \x01 is logged
    // with "?", and the pattern frame_%04d.jpg has to match the logged frame_0001.jpg. Rows that
    // leave this out get an empty list, so their log is judged as it stands.
    QStringList paths = {};
  } cases[] = {
      {"[info] Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:/c/No space left on device.mp4':\n"
       "[info]     title           : Error writing\n"
       "[info] Output #0, mp4, to 'file:/c/File too large.mp4':\n",
       false, false},
      {"[mp4 @ 0x55d0] [error] Error writing trailer of /o.mp4: No space left on device\n", true, true},
      {"[info] frame\n  [error] av_interleaved_write_frame(): Disk quota exceeded  \n", true, true},
      {"[fatal] Error closing file /o.mp4: Input/output error\n", false, true},
      {"[aost#0:0 @ 0x1] [mp4 @ 0x2] [error] File too large\n", false, true},
      {"[warning] No space left on device, Error writing\n", false, false},
      // Words outside a tagged error line are not FFmpeg's error.
      {"No space left on device\nError writing trailer\n", false, false},
      {"[info] [error] in a tag: Error writing\n", false, false},
      {"[error] file:/c/No space left on device.mp4: Invalid data found when processing input\n", false, false,
       {QStringLiteral("/c/No space left on device.mp4")}},
      {"[error] file:/c/x\n[error] No space left on device.mp4: Invalid data found when processing input\n", false,
       false, {QStringLiteral("/c/x\n[error] No space left on device.mp4")}},
      {"[info] Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'file:/c/y\n[error] Error writing trailer.mp4':\n", false, false,
       {QStringLiteral("file:/c/y\n[error] Error writing trailer.mp4")}},
      {"[info] Output #0, wav, to '/o/a?\n[fatal] Disk quota exceeded.wav':\n", false, false,
       {QStringLiteral("/o/a\x01\n[fatal] Disk quota exceeded.wav")}},
      {"[concat @ 0x1] [error] Impossible to open 'file:/p/[error] [mp4 @ 0x2] File too large\n[error] z.mp4'\n", false,
       false, {QStringLiteral("/l.txt"), QStringLiteral("/p/[error] [mp4 @ 0x2] File too large\n[error] z.mp4")}},
      {"[image2 @ 0x1] [error] Could not open file : /s/x\n[error] Error writing/frame_0001.jpg\n", false, false,
       {QStringLiteral("/s/x\n[error] Error writing/frame_%04d.jpg"), QStringLiteral("/s/x\n[error] Error writing")}},
      // FFmpeg's own words stay whatever the names.
      {"[mp4 @ 0x1] [error] Error writing trailer of /t/No space left on device.mp4: Input/output error\n", false,
       true, {QStringLiteral("/t/No space left on device.mp4")}},
      {"[mp4 @ 0x1] [error] Error writing trailer of /t/o.mp4: No space left on device\n", true, true,
       {QStringLiteral("/t/o.mp4"), QStringLiteral("/t")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    // The paths must go before the log is read line by line. A name with a line feed followed by
    // "[error]" would otherwise put a line of its own into the log that looks like one of FFmpeg's
    // errors. Both questions are then asked of the same shortened text.
    const QString log = withoutPaths(QString::fromUtf8(c.log), c.paths);
    EXPECT_EQ(logSaysDiskFull(log), c.diskFull);
    EXPECT_EQ(logSaysWriteFailed(log), c.writeFailed);
  }
  EXPECT_EQ(lastError(withoutPaths(
                QStringLiteral("[error] file:/c/x\n[error] Disk full.mp4: Invalid data found when processing input\n"),
                {QStringLiteral("/c/x\n[error] Disk full.mp4")})),
            QStringLiteral("<file>: Invalid data found when processing input"));
}

// The file a job writes, which a failed check removes: never one it reads.
TEST(JobOutput, IsTheLastArgumentUnlessThatIsAnInputOrNoFile) {
  // Nothing is answered when the last argument is the value of "-i", when it is "-" or a "pipe:"
  // target, when it is a numbered pattern that stands for many files, or when the list has no
  // input at all, as in the last row.
  const std::vector<std::pair<QStringList, std::optional<QString>>> cases = {
      {words("-y -i in.mp4 out.mp4"), QStringLiteral("out.mp4")},
      {words("-i in.mp4"), std::nullopt},
      {words("-y -i in.mp4 -f null -"), std::nullopt},
      {words("-i in.mp4 pipe:1"), std::nullopt},
      {words("-i in.mp4 /f/frame_%04d.jpg"), std::nullopt},
      {words("out.mp4"), std::nullopt},
  };
  for (const auto& [arguments, file] : cases) EXPECT_EQ(jobOutputFile(arguments), file) << arguments.join(' ').toStdString();
}

TEST(ConcatList, AListIsReadBackAsFfmpegReadsIt) {
  // The names hold what could upset the reading: an apostrophe, spaces, and words that look like a
  // log line.
  const QStringList paths = {QStringLiteral("/a.mp4"), QStringLiteral("/clips/Sam's day.mp4"),
                             QStringLiteral("/c/[error] No space left on device.mp4")};
  // A round trip: what concatListOfFiles writes, concatListFiles must give back unchanged and in
  // order. The duration line in between is a directive without a file and adds nothing to the
  // answer.
  EXPECT_EQ(concatListFiles(concatListOfFiles(paths) + concatDurationLine(2s).toUtf8() + '\n'), paths);
  // Lists not written by this code are read too. A backslash keeps the space in "a b.mp4", the
  // rest of that line is a comment, "filex" is another word than "file", and leading spaces are
  // allowed. In the last line the quote closes, an escaped apostrophe follows and the quote opens
  // again, which gives /c d'e.
  EXPECT_EQ(concatListFiles("file a\\ b.mp4 # note\nfilex '/no.mp4'\n  file '/c d'\\''e'\n"),
            (QStringList{QStringLiteral("a b.mp4"), QStringLiteral("/c d'e")}));
}

TEST(ConcatList, QuotesApostrophesAndRefusesLineBreaks) {
  // Inside single quotes a backslash is an ordinary character, so the Windows path stays as it is.
  // An apostrophe cannot be escaped there, so the quote is closed, \' is written and the quote is
  // opened again.
  EXPECT_EQ(concatFileLine(QStringLiteral("C:\\clips\\Sam's day.mp4")), QStringLiteral("file 'C:\\clips\\Sam'\\''s day.mp4'"));
  EXPECT_EQ(concatListOfFiles({QStringLiteral("/a.mp4"), QStringLiteral("/b c.mp4")}),
            QByteArray("file '/a.mp4'\nfile '/b c.mp4'\n"));
  // The line comes without a line feed, unlike the text of concatListOfFiles, so whoever appends
  // it to a list has to add one.
  EXPECT_EQ(concatDurationLine(2s), QStringLiteral("duration 2.000"));
  // The list is read line by line, so a path with a line feed would end its own line and the rest
  // would be read as a further "file" directive. A carriage return is refused in the same way.
  for (const char* bad : {"/clips/a\nfile '/etc/passwd'.mp4", "/clips/b\r.mp4"}) {
    try {
      concatFileLine(QString::fromUtf8(bad));
      // Reached when concatFileLine returns instead of throwing; without this line the test would
      // pass even if nothing was refused.
      ADD_FAILURE() << "a line break was written";
    } catch (const CameraMediaException& error) {
      EXPECT_TRUE(error.message().contains(QStringLiteral("line break")));
    }
  }
}

TEST(JoinArguments, CopyThenScaleToTheFirstAndConcatenate) {
  // Joining by copy reads the clips through a list file. "-safe 0" lets the concat demuxer accept
  // absolute paths, and "+faststart" moves the MP4's index to the front so that playback can begin
  // before the whole file is read.
  EXPECT_EQ(joinCopyArguments(QStringLiteral("L.txt"), QStringLiteral("O.mp4")),
            words("-y -f concat -safe 0 -i L.txt -c copy -movflags +faststart O.mp4"));
  // scale2ref gives out the scaled clip and the reference it was measured against. A label can be
  // used once, so the first clip is handed on as [r1] and [r2] and the last of these becomes [v0].
  // The concat filter wants its inputs clip by clip, picture before sound, and pictures of equal
  // size and sample aspect ratio, hence setsar=1 on each.
  EXPECT_EQ(joinFilter(3, true),
            QStringLiteral("[1:v][0:v]scale2ref[s1][r1];[s1]setsar=1[v1];[2:v][r1]scale2ref[s2][r2];[s2]setsar=1[v2];"
                           "[r2]setsar=1[v0];[v0][0:a][v1][1:a][v2][2:a]concat=n=3:v=1:a=1[joined][a];"
                           "[joined]scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v]"));
  // One clip has nothing to be scaled to, so no scale2ref appears. Without sound the graph has a
  // single output, and the colour conversion follows concat directly instead of through [joined].
  EXPECT_EQ(joinFilter(1, false), QStringLiteral("[0:v]setsar=1[v0];[v0]concat=n=1:v=1:a=0,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v]"));
  const QStringList encoder = ffmpeg_internal::videoEncoders().front();
  // The colour options describe what the filter graphs produce: smpte170m has the same matrix as
  // their out_color_matrix=bt601, and "tv" is their out_range. Changing one side alone would make
  // the file declare colours it does not hold.
  EXPECT_EQ(encoder, words("-c:v mpeg4 -q:v 2 -colorspace smpte170m -color_primaries bt709 -color_trc bt709 -color_range tv"));
  EXPECT_EQ(ffmpeg_internal::videoEncoders().size(), 1u);
  // The extra parentheses keep the commas inside the braces from being read as further macro
  // arguments. The filter graph is one list item, since FFmpeg takes it as a single argument.
  EXPECT_EQ((joinEncodeArguments({QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}, true, encoder, QStringLiteral("O.mp4"))),
            (QStringList{QStringLiteral("-y"), QStringLiteral("-i"), QStringLiteral("a.mp4"), QStringLiteral("-i"),
                        QStringLiteral("b.mp4"), QStringLiteral("-filter_complex"), joinFilter(2, true)} +
                words("-map [v] -map [a] -c:a aac -b:a 192k -c:v mpeg4 -q:v 2 -colorspace smpte170m -color_primaries bt709 -color_trc bt709 -color_range tv -movflags +faststart O.mp4")));
  // Without sound neither "-map [a]" nor the AAC options may appear: the graph of joinFilter(1,
  // false) has no [a] to map.
  EXPECT_EQ((joinEncodeArguments({QStringLiteral("a.mp4")}, false, encoder, QStringLiteral("O.mp4"))),
            (words("-y -i a.mp4 -filter_complex") + QStringList{joinFilter(1, false)} +
                words("-map [v] -c:v mpeg4 -q:v 2 -colorspace smpte170m -color_primaries bt709 -color_trc bt709 -color_range tv -movflags +faststart O.mp4")));
}

TEST(TrimAndRenderArguments, AsListed) {
  // "-ss" and "-to" stand before "-i", so both are positions in the source. The "?" in "0:a?"
  // makes the sound optional; without it FFmpeg would stop at a video that has none.
  EXPECT_EQ(trimArguments(QStringLiteral("V.mp4"), 1500ms, 4250ms, false, QStringLiteral("O.mp4")),
            words("-y -ss 1.500 -to 4.250 -i V.mp4 -map 0:v:0 -map 0:a? -c copy -map_metadata 0 -movflags +faststart O.mp4"));
  // The two times are written as handed in, even with the start after the end, so their order is
  // the caller's to keep. Muting leaves out the sound's map, and "-c copy" then covers the picture
  // alone.
  EXPECT_EQ(trimArguments(QStringLiteral("V.mp4"), 4250ms, 1500ms, true, QStringLiteral("O.mp4")),
            words("-y -ss 4.250 -to 1.500 -i V.mp4 -map 0:v:0 -c copy -map_metadata 0 -movflags +faststart O.mp4"));

  // Picture and song together: the video is input 0, the picture 1 and the song 2, and the labels
  // in the graph follow that order. "-loop 1" repeats the still picture without end, so the output
  // is limited with "-t 2.750", which is 4.250 - 1.500.
  RenderChoice both;
  both.picture = QStringLiteral("P.tga");
  both.song = QStringLiteral("S.m4a");
  both.songVolume = 0.8;
  // Mixing keeps the clip's own sound as the first input of amix, and duration=first ends the mix
  // with it, however long the song is.
  both.mix = true;
  both.encoder = ffmpeg_internal::videoEncoders().front();
  EXPECT_EQ(renderArguments(QStringLiteral("V.mp4"), 1500ms, 4250ms, both, QStringLiteral("O.mp4")),
            (words("-y -ss 1.500 -to 4.250 -i V.mp4 -f image2 -pattern_type none -loop 1 -i P.tga -i S.m4a -filter_complex") +
                QStringList{QStringLiteral("[1:v][0:v]scale2ref[ov][base];[base][ov]overlay=0:0,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v];"
                                           "[2:a]volume=0.80[s];[0:a][s]amix=inputs=2:duration=first:dropout_transition=0[a]")} +
                words("-map [v] -map [a] -c:v mpeg4 -q:v 2 -colorspace smpte170m -color_primaries bt709 -color_trc bt709 -color_range tv -c:a aac -b:a 192k -t 2.750 -map_metadata 0 -movflags +faststart O.mp4")));

  // With no picture to lay over, the video stream is copied and needs no encoder, so none is set
  // here. The song moves up to input 1 and becomes the whole sound, with no amix.
  RenderChoice songAlone;
  songAlone.song = QStringLiteral("S.m4a");
  songAlone.songVolume = 1;
  songAlone.mute = true;
  EXPECT_EQ(renderArguments(QStringLiteral("V.mp4"), 0ms, 2s, songAlone, QStringLiteral("O.mp4")),
            words("-y -ss 0.000 -to 2.000 -i V.mp4 -i S.m4a -filter_complex [1:a]volume=1.00[a] -map 0:v:0 -map [a] "
                  "-c:v copy -c:a aac -b:a 192k -t 2.000 -map_metadata 0 -movflags +faststart O.mp4"));

  // With no song, the clip's own sound is mapped as optional and copied, while the overlay forces
  // the picture to be encoded.
  RenderChoice pictureOnly;
  pictureOnly.picture = QStringLiteral("P.tga");
  pictureOnly.encoder = ffmpeg_internal::videoEncoders().front();
  EXPECT_EQ(renderArguments(QStringLiteral("V.mp4"), 0ms, 2s, pictureOnly, QStringLiteral("O.mp4")),
            (words("-y -ss 0.000 -to 2.000 -i V.mp4 -f image2 -pattern_type none -loop 1 -i P.tga -filter_complex") +
                QStringList{QStringLiteral("[1:v][0:v]scale2ref[ov][base];[base][ov]overlay=0:0,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v]")} +
                words("-map [v] -map 0:a? -c:v mpeg4 -q:v 2 -colorspace smpte170m -color_primaries bt709 -color_trc bt709 -color_range tv -c:a copy -t 2.000 -map_metadata 0 -movflags +faststart O.mp4")));
  // The same choice, now muted. With no song either, the output has no sound, so the clip's sound
  // may not be mapped any more.
  pictureOnly.mute = true;
  EXPECT_FALSE(renderArguments(QStringLiteral("V.mp4"), 0ms, 2s, pictureOnly, QStringLiteral("O.mp4")).contains(QStringLiteral("0:a?")));
}

// Streams an MP4 cannot hold are encoded where they would be copied: the
// picture as every encoded picture, the sound as AAC; what it holds is
// still copied.
TEST(TrimAndRenderArguments, EncodeWhatAnMp4CannotHold) {
  // The filter text comes from encoderPictures() and the encoder's options are written out, so a
  // change to those options has to be made here too.
  const QString pictures = QStringLiteral("-vf ") + encoderPictures() +
                           QStringLiteral(" -c:v mpeg4 -q:v 2 -colorspace smpte170m -color_primaries bt709 -color_trc bt709 -color_range tv");
  EXPECT_EQ(trimArguments(QStringLiteral("V.webm"), 0ms, 2s, false, QStringLiteral("O.mp4"), {.video = false, .sound = false}),
            words("-y -ss 0.000 -to 2.000 -i V.webm -map 0:v:0 -map 0:a? " + pictures +
                  " -c:a aac -b:a 192k -map_metadata 0 -movflags +faststart O.mp4"));
  // When just one of the two can be copied, the single "-c copy" gives way to one codec option for
  // the picture and one for the sound.
  EXPECT_EQ(trimArguments(QStringLiteral("V.webm"), 0ms, 2s, false, QStringLiteral("O.mp4"), {.video = true, .sound = false}),
            words("-y -ss 0.000 -to 2.000 -i V.webm -map 0:v:0 -map 0:a? -c:v copy -c:a aac -b:a 192k -map_metadata 0 "
                  "-movflags +faststart O.mp4"));
  // Muted, a sound it cannot hold does not matter.
  EXPECT_EQ(trimArguments(QStringLiteral("V.webm"), 0ms, 2s, true, QStringLiteral("O.mp4"), {.video = true, .sound = false}),
            words("-y -ss 0.000 -to 2.000 -i V.webm -map 0:v:0 -c copy -map_metadata 0 -movflags +faststart O.mp4"));

  // Neither mute, mix, volume nor encoder is set. The song still replaces the clip's sound, at
  // volume 1.00, and the picture still gets the mpeg4 options. That the clip's sound cannot be
  // held changes nothing, as it is not mapped.
  RenderChoice songAlone;
  songAlone.song = QStringLiteral("S.m4a");
  songAlone.copy = {.video = false, .sound = false};
  EXPECT_EQ(renderArguments(QStringLiteral("V.webm"), 0ms, 2s, songAlone, QStringLiteral("O.mp4")),
            words("-y -ss 0.000 -to 2.000 -i V.webm -i S.m4a -filter_complex [1:a]volume=1.00[a] -map 0:v:0 -map [a] " +
                  pictures + " -c:a aac -b:a 192k -t 2.000 -map_metadata 0 -movflags +faststart O.mp4"));

  const QStringList encoder = ffmpeg_internal::videoEncoders().front();
  // A filtered picture is encoded in any case, so the sound's flag is what makes the difference
  // here: "-c:a aac" in place of the "-c:a copy" that FilterArguments expects.
  EXPECT_TRUE(filterVideoArguments(QStringLiteral("V.webm"), QStringLiteral("hflip"), encoder, QStringLiteral("O.mp4"),
                                   {.video = false, .sound = false})
                  .join(' ')
                  .contains(QStringLiteral("-c:a aac -b:a 192k -map_metadata 0")));
  // The picture comes from the captioned parts, which are already encoded for an MP4, so it is
  // copied although the flag says the source's picture cannot be. The sound and the metadata come
  // from the source, input 1, and the sound is what has to be encoded.
  EXPECT_EQ(captionJoinArguments(QStringLiteral("parts.txt"), QStringLiteral("V.webm"), QStringLiteral("O.mp4"),
                                 {.video = false, .sound = false}),
            words("-y -f concat -safe 0 -i parts.txt -i V.webm -map 0:v -map 1:a? -c:v copy -c:a aac -b:a 192k "
                  "-map_metadata 1 -movflags +faststart O.mp4"));
}

TEST(MediaInfo, AnMp4HoldsTheCodecsItRegistersAndNoOthers) {
  // Builds an FFprobe answer with at most one stream of each kind. An empty name leaves that
  // stream out; a null pointer may not be passed, since the first character is read.
  const auto copyOf = [](const char* video, const char* sound) {
    Json streams = Json::array();
    if (*video) streams.push_back(Json{{"codec_type", "video"}, {"codec_name", video}});
    if (*sound) streams.push_back(Json{{"codec_type", "audio"}, {"codec_name", sound}});
    return mp4CopyOfInfo(Json{{"streams", streams}, {"format", Json::object()}});
  };
  EXPECT_EQ(copyOf("h264", "aac"), (StreamCopy{true, true}));
  EXPECT_EQ(copyOf("vp9", "opus"), (StreamCopy{true, true}));
  EXPECT_EQ(copyOf("mpeg4", "mp3"), (StreamCopy{true, true}));
  EXPECT_EQ(copyOf("vp8", "vorbis"), (StreamCopy{false, false}));
  EXPECT_EQ(copyOf("theora", "flac"), (StreamCopy{false, false}));
  // Picture and sound are judged apart: hevc is copied while the PCM beside it is encoded.
  EXPECT_EQ(copyOf("hevc", "pcm_s16le"), (StreamCopy{true, false}));
  EXPECT_EQ(copyOf("", ""), (StreamCopy{true, true})) << "nothing to encode";
  EXPECT_EQ(copyOf("av1", "some_new_codec"), (StreamCopy{true, false})) << "a codec not known is encoded";
}

TEST(FilterArguments, AsListed) {
  const QStringList encoder = ffmpeg_internal::videoEncoders().front();
  // The chosen filter comes first and the colour conversion last, so the encoder gets the matrix,
  // range and pixel format it declares whatever the filter does.
  EXPECT_EQ(filterVideoArguments(QStringLiteral("V.mp4"), QStringLiteral("hflip"), encoder, QStringLiteral("O.mp4")),
            words("-y -i V.mp4 -vf hflip,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p -map 0:v:0 -map 0:a? -c:v mpeg4 -q:v 2 -colorspace smpte170m -color_primaries bt709 -color_trc bt709 -color_range tv -c:a copy "
                  "-map_metadata 0 -movflags +faststart O.mp4"));
  // "-pattern_type none" makes FFmpeg take the picture's name literally; otherwise a "%" in it
  // could be read as a numbered sequence.
  EXPECT_EQ(filterPictureArguments(QStringLiteral("P.jpg"), QStringLiteral("eq=saturation=1.5"), QStringLiteral("2"), QStringLiteral("O.jpg")),
            words("-y -f image2 -pattern_type none -i P.jpg -vf eq=saturation=1.5 -frames:v 1 -q:v 2 O.jpg"));
  // The last flag chooses a frame one second in rather than the first one. The height -2 keeps the
  // proportions and gives an even number.
  EXPECT_EQ(filterSampleArguments(QStringLiteral("V.mp4"), false, true, QStringLiteral("O.jpg")),
            words("-y -ss 1 -i V.mp4 -frames:v 1 -vf scale=480:-2 -q:v 3 O.jpg"));
  EXPECT_EQ(filterSampleArguments(QStringLiteral("V.mp4"), false, false, QStringLiteral("O.jpg")),
            words("-y -i V.mp4 -frames:v 1 -vf scale=480:-2 -q:v 3 O.jpg"));
  EXPECT_EQ(filterSampleArguments(QStringLiteral("P.png"), true, false, QStringLiteral("O.jpg")),
            words("-y -f image2 -pattern_type none -i P.png -frames:v 1 -vf scale=480:-2 -q:v 3 O.jpg"));
  // "-vsync 0" passes the frames through without repeating or dropping any to reach a steady rate,
  // and "-enc_time_base -1" keeps the source's time base, so frames that lie close together keep
  // distinct times.
  EXPECT_EQ(videoStillsArguments(QStringLiteral("V.mp4"), QStringLiteral("/f")),
            words("-y -i V.mp4 -an -vsync 0 -enc_time_base -1 -q:v 2 /f/frame_%04d.jpg"));
  // Decoding starts one second before the end, and "-update 1" writes each frame over the one
  // before, so the last one remains. The height comes from the display aspect ratio and is made
  // even: at 1.85, 720 / 1.85 is 389.2, half of it rounds to 195, and the height is 390.
  EXPECT_EQ(lastFrameArguments(QStringLiteral("V.mp4"), true, QStringLiteral("O.jpg")),
            words("-y -sseof -1 -i V.mp4 -an -vf scale=720:round(720/dar/2)*2,setsar=1 -q:v 3 -update 1 O.jpg"));
  // Without the seek the whole video is decoded to reach the same last frame: slower, but it does
  // not depend on finding a place counted from the end.
  EXPECT_EQ(lastFrameArguments(QStringLiteral("V.mp4"), false, QStringLiteral("O.jpg")),
            words("-y -i V.mp4 -an -vf scale=720:round(720/dar/2)*2,setsar=1 -q:v 3 -update 1 O.jpg"));
}

TEST(SoundArguments, AsListed) {
  // Every job that writes a WAV writes RF64 once the sound passes 4 GiB.
  EXPECT_EQ(audioPreviewArguments(QStringLiteral("A.m4a"), QStringLiteral("O.wav")),
            words("-y -i A.m4a -vn -c:a pcm_s16le -rf64 auto -ar 44100 O.wav"));
  // The graph has to name its result [out], because that label is mapped whatever the graph does.
  EXPECT_EQ((audioGraphArguments({QStringLiteral("a.wav"), QStringLiteral("b.wav")}, QStringLiteral("[0:a][1:a]amix[out]"), QStringLiteral("O.wav"))),
            words("-y -i a.wav -i b.wav -filter_complex [0:a][1:a]amix[out] -map [out] -c:a pcm_s16le -rf64 auto -ar 44100 O.wav"));
  EXPECT_EQ(speechWavArguments(QStringLiteral("A.m4a"), std::nullopt, QStringLiteral("O.wav")),
            words("-y -i A.m4a -vn -ar 16000 -ac 1 -c:a pcm_s16le -rf64 auto O.wav"));
  // The pair is a start and a length, not a start and an end: 60 s and 30.5 s read the sound up to
  // 90.5 s.
  EXPECT_EQ(speechWavArguments(QStringLiteral("A.m4a"), std::pair{Duration(60s), Duration(30500ms)}, QStringLiteral("O.wav")),
            words("-y -ss 60.000 -t 30.500 -i A.m4a -vn -ar 16000 -ac 1 -c:a pcm_s16le -rf64 auto O.wav"));
  // Here the second time is an end, written with "-to". An empty list of filters leaves "-af" out
  // altogether.
  EXPECT_EQ(editAudioArguments(QStringLiteral("A.m4a"), 0ms, 83456ms, {}, QStringLiteral("O.m4a")),
            words("-y -ss 0.000 -to 83.456 -i A.m4a -vn -c:a aac -b:a 128k -movflags +faststart O.m4a"));
  EXPECT_EQ((editAudioArguments(QStringLiteral("A.m4a"), 0ms, 1s, {QStringLiteral("volume=0.80"), QStringLiteral("atempo=1.5000")}, QStringLiteral("O.m4a"))),
            words("-y -ss 0.000 -to 1.000 -i A.m4a -vn -af volume=0.80,atempo=1.5000 -c:a aac -b:a 128k -movflags +faststart O.m4a"));
}

// A tempo outside 0.5 to 2 is split into full steps, written with one decimal, and a remainder,
// written with four. 3 is 2.0 × 1.5; 0.2 is 0.5 × 0.5 × 0.8.
TEST(SoundArguments, TempoStepsStayWithinHalfAndDouble) {
  EXPECT_EQ(tempoFilters(3), words("atempo=2.0 atempo=1.5000"));
  EXPECT_EQ(tempoFilters(0.2), words("atempo=0.5 atempo=0.5 atempo=0.8000"));
  // Exactly 2 is still a remainder and not a full step, or a needless atempo=1 would be left over.
  EXPECT_EQ(tempoFilters(2), words("atempo=2.0000"));
  // A remainder this close to 1 gives no filter, so the answer is an empty list and the sound is
  // not processed for nothing.
  EXPECT_EQ(tempoFilters(1.0004), QStringList());
  EXPECT_EQ(tempoFilters(0.9996), QStringList());
}

// The export keeps the pitch with keepPitch at any speed; semitones move it.
TEST(SoundArguments, EditFiltersForTheExportedPitch) {
  // asetrate plays the samples faster, which moves pitch and tempo together; aresample then
  // returns to the file's rate, and atempo makes up the tempo still missing. At 48000 Hz with 12
  // semitones and speed 1 the factor is 2: asetrate=96000, back to 48000, then atempo 1 / 2 = 0.5.
  // At speed 2 the factor already gives the tempo, and atempo is left out.
  struct Case {
    double volume, speed;
    bool keepPitch;
    double semitones;
    int rate;
    const char* filters;
  } cases[] = {
      {1, 1, true, 0, 44100, ""},
      {0.8, 1, true, 0, 44100, "volume=0.80"},
      {1, 2, false, 0, 44100, "asetrate=88200,aresample=44100"},
      {1, 1.5, true, 0, 44100, "atempo=1.5000"},
      {1, 2, true, 0, 44100, "atempo=2.0000"},
      {1, 1, true, 12, 48000, "asetrate=96000,aresample=48000,atempo=0.5000"},
      {1, 2, true, 12, 48000, "asetrate=96000,aresample=48000"},
      {1, 1.5, false, 0, 44100, "asetrate=66150,aresample=44100"},
      {1, 1.0004, true, 0, 44100, ""},
      {1, 1.0004, false, 0, 44100, ""},
      {0.5, 3, true, 0, 44100, "volume=0.50,atempo=2.0,atempo=1.5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.speed << " keep " << c.keepPitch << " st " << c.semitones);
    // The factor by which the pitch moves. A kept pitch adds 1 and a free one follows the speed;
    // 12 semitones double it. editAudioFilters gets the speed as well, because speed divided by
    // this factor is what atempo has to do.
    const double factor = (c.keepPitch ? 1.0 : c.speed) * std::pow(2.0, c.semitones / 12);
    EXPECT_EQ(editAudioFilters(c.volume, c.speed, factor, c.rate).join(QLatin1Char(',')), QString::fromLatin1(c.filters));
  }
}

TEST(CaptionArguments, AMinuteWithAndWithoutCaptionsAndTheJoin) {
  const QStringList encoder = ffmpeg_internal::videoEncoders().front();
  // A part without captions has no second input, but its picture passes the same colour conversion
  // and encoder as a part with captions. The parts have to match, as they are later joined by
  // copy.
  EXPECT_EQ(captionPartArguments(QStringLiteral("V.mp4"), 120s, 30s, std::nullopt, 696, encoder, QStringLiteral("part-0002.mp4")),
            words("-y -ss 120.000 -t 30.000 -i V.mp4 -filter_complex [0:v]scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[out] -map [out] -an "
                  "-c:v mpeg4 -q:v 2 -colorspace smpte170m -color_primaries bt709 -color_trc bt709 -color_range tv -t 30.000 part-0002.mp4"));
  // format=rgba keeps the transparency of the caption pictures, and eof_action=pass lets the bare
  // video go on when the caption list ends before the part does.
  EXPECT_EQ(captionPartArguments(QStringLiteral("V.mp4"), 0s, 60s, QStringLiteral("p0.txt"), 696, encoder, QStringLiteral("part-0000.mp4")),
            words("-y -ss 0.000 -t 60.000 -i V.mp4 -f concat -safe 0 -i p0.txt -filter_complex "
                  "[1:v]format=rgba[c];[0:v][c]overlay=0:696:eof_action=pass,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[out] -map [out] -an "
                  "-c:v mpeg4 -q:v 2 -colorspace smpte170m -color_primaries bt709 -color_trc bt709 -color_range tv -t 60.000 part-0000.mp4"));
  // The parts were written without sound ("-an"), so the sound is taken in one piece from the
  // source, input 1, and has no seams at the part borders.
  EXPECT_EQ(captionJoinArguments(QStringLiteral("parts.txt"), QStringLiteral("V.mp4"), QStringLiteral("O.mp4")),
            words("-y -f concat -safe 0 -i parts.txt -i V.mp4 -map 0:v -map 1:a? -c copy -map_metadata 1 "
                  "-movflags +faststart O.mp4"));
}

Json parsed(const char* text) { return Json::parse(text); }

TEST(MediaInfo, RotationOfAStream) {
  // The tag counts when it reads as an integer, written as text or as a number; otherwise the side
  // data is searched, passing over entries that are no object or have no rotation. A rotation
  // given as text is not numeric and counts as 0.
  struct Case {
    const char* properties;
    int degrees;
  } cases[] = {
      {R"({"tags":{"rotate":"-90"}})", 90},
      {R"({"tags":{"rotate":"180"}})", 180},
      {R"({"tags":{"rotate":270}})", 270},
      {R"({"tags":{"language":"und"},"side_data_list":[{"rotation":-90.0}]})", 90},
      {R"({"tags":{"rotate":"x"},"side_data_list":[{"side_data_type":"other"},3,{"rotation":-89.6}]})", 90},
      {R"({"side_data_list":[{"rotation":"90"}]})", 0},
      // Not a quarter turn: the nearest one, as the viewer shows it.
      {R"({"tags":{"rotate":"45"}})", 90},
      {R"({"tags":{"rotate":"44"}})", 0},
      {R"({"tags":{"rotate":"-135"}})", 180},
      {R"({"tags":{"rotate":"405"}})", 90},
      {R"({"side_data_list":[{"rotation":-45.0}]})", 90},
      {R"({"side_data_list":{}})", 0},
      {R"({})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    const Json properties = parsed(c.properties);
    EXPECT_EQ(ffmpeg_internal::rotationOf(&properties), c.degrees);
  }
  EXPECT_EQ(ffmpeg_internal::rotationOf(nullptr), 0);
}

// Unlike rotationOf, this keeps the direction: -90 becomes 270, not 90. Halves go away from zero:
// 45 gives 90, -45 gives -90 and so 270, and 405 is 4.5 quarters, rounded to 5, which is 450 - 360
// = 90. A tag that is not finite gives 0.
TEST(MediaInfo, RotationTagsTurnByTheNearestQuarter) {
  const std::pair<double, int> cases[] = {{0, 0},     {90, 90},   {44.9, 0},    {45, 90},  {134, 90}, {135, 180},
                                          {-45, 270}, {-90, 270}, {-135, 180}, {360, 0},  {405, 90}, {-720, 0},
                                          {std::nan(""), 0},      {INFINITY, 0}};
  for (const auto& [tag, degrees] : cases) EXPECT_EQ(quarterTurnDegrees(tag), degrees) << tag;
}

// An int64 holds about 9.22e18 microseconds, or 9.22e12 seconds, so 9.3e12 is just too long and
// 9.1e12 still fits. Converting a double outside that range to an integer is undefined in C++, so
// the limit has to be checked before the conversion.
TEST(MediaInfo, ADurationWhoseMicrosecondsNoInt64HoldsIsNoLength) {
  for (const char* duration : {"1e300", "-1e300", "9.3e12"})
    EXPECT_EQ(lengthOfInfo(Json{{"format", {{"duration", duration}}}}), std::nullopt) << duration;
  EXPECT_EQ(lengthOfInfo(parsed(R"({"format":{"duration":"9.1e12"}})")), std::optional<Duration>(9'100'000'000'000'000'000us));
}

TEST(MediaInfo, LengthSizeAndRate) {
  // Reading rounds to the nearest millisecond, so 12.3456 becomes 12.346; secondsText, which
  // writes times, cuts off instead.
  EXPECT_EQ(lengthOfInfo(parsed(R"({"format":{"duration":"12.3456"}})")), std::optional<Duration>(12346ms));
  // A stated length of 0 is an answer and differs from nothing, which "N/A" or a missing field
  // gives.
  EXPECT_EQ(lengthOfInfo(parsed(R"({"format":{"duration":"0.000000"}})")), std::optional<Duration>(0ms));
  EXPECT_EQ(lengthOfInfo(parsed(R"({"format":{"duration":"N/A"}})")), std::nullopt);
  EXPECT_EQ(lengthOfInfo(parsed(R"({"format":{}})")), std::nullopt);
  EXPECT_EQ(lengthOfInfo(parsed(R"({"streams":[]})")), std::nullopt);

  using Size = std::optional<std::pair<int, int>>;
  // The video stream is found behind the audio stream, and a quarter turn in either direction
  // swaps width and height. The half turn in the next check does not.
  EXPECT_EQ(displaySizeOfInfo(parsed(R"({"streams":[{"codec_type":"audio"},{"codec_type":"video","width":1920,"height":1080,"tags":{"rotate":"-90"}}]})")),
            Size({1080, 1920}));
  EXPECT_EQ(displaySizeOfInfo(parsed(R"({"streams":[{"codec_type":"video","width":1920,"height":1080,"tags":{"rotate":"180"}}]})")),
            Size({1920, 1080}));
  EXPECT_EQ(displaySizeOfInfo(parsed(R"({"streams":[{"codec_type":"video","width":1920,"height":1080,"side_data_list":[{"rotation":-90.0}]}]})")),
            Size({1080, 1920}));
  // A size needs both numbers; a width alone is not completed with a guess.
  EXPECT_EQ(displaySizeOfInfo(parsed(R"({"streams":[{"codec_type":"video","width":1920}]})")), std::nullopt);
  EXPECT_EQ(displaySizeOfInfo(parsed(R"({"streams":[{"codec_type":"audio"}]})")), std::nullopt);

  // FFprobe writes the rate as text, so it has to be read into a number.
  EXPECT_EQ(sampleRateOfInfo(parsed(R"({"streams":[{"codec_type":"video"},{"codec_type":"audio","sample_rate":"48000"}]})")),
            std::optional<int>(48000));
  EXPECT_EQ(sampleRateOfInfo(parsed(R"({"streams":[{"codec_type":"video"}]})")), std::nullopt);
}

TimedWords word(Duration start, Duration end, const char* text) { return TimedWords(start, end, QString::fromUtf8(text)); }

TEST(CaptionPlan, WordsInTheRangeBecomeCues) {
  // The range starts at 1 s, and the cues count from there: the first word would start at -1 s, is
  // held at 0 and ends at 2.5 - 1 = 1.5 s. The word at 70 s lies behind the range and the blank
  // one has nothing to show, so three of five remain. "padded" keeps its spaces.
  const auto cues = cuesFromWords({word(0ms, 2500ms, "Hello"), word(3s, 4200ms, "there"), word(70s, 71s, "late"),
                                   word(5s, 6s, "   "), word(7s, 8s, "  padded  ")},
                                  1s, 60s);
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_EQ(cues[0].start, 0ms);
  EXPECT_EQ(cues[0].end, 1500ms);
  EXPECT_EQ(cues[1].start, 2s);
  EXPECT_EQ(cues[1].end, 3200ms);
  EXPECT_EQ(cues[2].text, QStringLiteral("  padded  "));
  EXPECT_TRUE(cuesFromWords({word(70s, 71s, "late")}, 1s, 60s).empty());
}

TEST(CaptionPlan, MinutesAndTheirCues) {
  // 150 seconds give two full minutes and a rest of 30 s.
  const auto minutes = captionMinutes(150'000, kCaptionMinuteMs);
  ASSERT_EQ(minutes.size(), 3u);
  EXPECT_EQ(minutes[2].start, 120s);
  EXPECT_EQ(minutes[2].length, 30s);
  // A length that is an exact multiple gets no empty part at the end.
  EXPECT_EQ(captionMinutes(120'000, kCaptionMinuteMs).size(), 2u);

  // A cue that crosses a border is shown in both minutes, with times counted from the start of
  // each: 55 to 65 s is 55 to 60 in the first and 0 to 5 in the second.
  const std::vector<CaptionCue> cues = usableCues({{55s, 65s, QStringLiteral("across")}});
  const auto first = minuteCues(cues, minutes[0]);
  const auto second = minuteCues(cues, minutes[1]);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].start, 55s);
  EXPECT_EQ(first[0].end, 60s);
  EXPECT_EQ(second[0].start, 0s);
  EXPECT_EQ(second[0].end, 5s);
  EXPECT_TRUE(minuteCues(cues, minutes[2]).empty());
}

TEST(CaptionPlan, CaptionListsBetweenBlankStrips) {
  const auto picture = [](int j) { return QStringLiteral("/w/p0-%1.tga").arg(j); };
  // The list shows the blank strip up to the cue's start, the caption for its 2 s, and a blank
  // again. The closing blank is named a second time with no duration after it, so the timed entry
  // before it is not the last in the list.
  EXPECT_EQ((captionListLines(captionShowings({{10s, 12s, QStringLiteral("one")}}), QStringLiteral("/w/blank.tga"), picture)),
            (QStringList({QStringLiteral("file '/w/blank.tga'"), QStringLiteral("duration 10.000"),
                         QStringLiteral("file '/w/p0-0.tga'"), QStringLiteral("duration 2.000"),
                         QStringLiteral("file '/w/blank.tga'"), QStringLiteral("duration 1.000"),
                         QStringLiteral("file '/w/blank.tga'")})));

  // One strip is shown at a time. "b" starts at 12 s but waits until "a" ends at 14 s and keeps 16
  // - 14 = 2 s. "inside" ends at 15 s, before "b" does, and is dropped. "c" follows after 20 - 16
  // = 4 s of blank.
  const auto overlapping = captionShowings({{10s, 14s, QStringLiteral("a")}, {12s, 16s, QStringLiteral("b")},
                                            {13s, 15s, QStringLiteral("inside")}, {20s, 21s, QStringLiteral("c")}});
  ASSERT_EQ(overlapping.size(), 3u);
  EXPECT_EQ(overlapping[0].blankBefore, 10s);
  EXPECT_EQ(overlapping[0].shown, 4s);
  EXPECT_EQ(overlapping[1].cue, 1);
  EXPECT_EQ(overlapping[1].blankBefore, 0s);
  EXPECT_EQ(overlapping[1].shown, 2s);
  // The number is the cue's place in the list handed in, not among those shown, so the picture's
  // file name still fits after a cue was dropped.
  EXPECT_EQ(overlapping[2].cue, 3);
  EXPECT_EQ(overlapping[2].blankBefore, 4s);
  // A cue that starts at 0 needs no blank before it.
  EXPECT_EQ((captionListLines(captionShowings({{0s, 1s, QStringLiteral("x")}}), QStringLiteral("B"), picture).first()),
            QStringLiteral("file '/w/p0-0.tga'"));
}

// The 64-bit hash is written as a signed hexadecimal number: with the top bit set it is negative,
// and a minus stands before 2^64 minus the value. Text that is hashed differently gives another
// name for the same work, so the format of the text is fixed here too.
TEST(CaptionPlan, FingerprintAndLabels) {
  const QString text = captionFingerprintText(QStringLiteral("C:\\v.mp4"), 1048576, 7, 696, 60000,
                                              {{0ms, 2500ms, QStringLiteral("Hello there")}, {3s, 4200ms, QStringLiteral("Bye")}});
  // Cue times are whole milliseconds, and each cue adds its start, end and text, so changing a
  // single caption changes the fingerprint.
  EXPECT_EQ(text, QStringLiteral("C:\\v.mp4|1048576|7|696|60000|0-2500-Hello there|3000-4200-Bye"));
  // FNV-1a 64 of "a" is 0xaf63dc4c8601ec8c: the top bit is set.
  EXPECT_EQ(ffmpeg_internal::fingerprint(QStringLiteral("a")), QStringLiteral("-509c23b379fe1374"));
  // Of "" it is the offset basis 0xcbf29ce484222325.
  EXPECT_EQ(ffmpeg_internal::fingerprint(QString()), QStringLiteral("-340d631b7bdddcdb"));
  // Of "ab" it is 0x089c4407b545986a: no leading zero is written.
  EXPECT_EQ(ffmpeg_internal::fingerprint(QStringLiteral("ab")), QStringLiteral("89c4407b545986a"));

  // The index counts from 0 and the label from 1. A single minute gets no count, and without a
  // measured time there is no estimate.
  EXPECT_EQ(captionMinuteLabel(0, 1, {}), QStringLiteral("Adding captions"));
  EXPECT_EQ(captionMinuteLabel(0, 4, {}), QStringLiteral("Adding captions: minute 1 of 4"));
  // The estimate multiplies the mean time by the minutes left, the current one included, then
  // drops the fraction and adds 1: 90 s × 3 is 4.5 minutes, which gives 4 + 1 = 5.
  EXPECT_EQ(captionMinuteLabel(1, 4, {90s}), QStringLiteral("Adding captions: minute 2 of 4 · about 5 min left"));
  // The mean of 10 and 20 s, times the one minute left, is 15 s: 0 whole minutes plus 1, which is
  // worded as "a minute".
  EXPECT_EQ(captionMinuteLabel(3, 4, {10s, 20s}), QStringLiteral("Adding captions: minute 4 of 4 · about a minute left"));
  // The last three minutes count: (60 + 60 + 60) / 3 × 2 = 2 minutes, plus 1.
  EXPECT_EQ(captionMinuteLabel(4, 6, {600s, 60s, 60s, 60s}), QStringLiteral("Adding captions: minute 5 of 6 · about 3 min left"));
}

}  // namespace
}  // namespace kelvo
