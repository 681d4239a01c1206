// The export's argument list, compared whole or part by part.
#include "services/media_edit_model.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using media_edit_internal::n;

// The caller chooses the video encoder, and these arguments go unchanged between the picture's
// mapping and the sound's.
const QStringList kMpeg4{QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2")};
// A constant rate lets the graph time the pictures left after a cut by counting them. Without this
// value the graph has to move each timestamp instead.
const MainPicture kConstantRate{.constantRate = true};

TrackRef track(TrackKind kind, const char* path, double start, double length) {
  auto made = std::make_shared<EditTrack>();
  made->kind = kind;
  made->path = QString::fromUtf8(path);
  made->start = start;
  made->length = length;
  return made;
}

// A still is a video track with a flag, so it goes through the same lists as a clip. Layer 0 is
// used below for a still as main picture.
TrackRef photo(const char* path, int layer, double start, double length) {
  TrackRef made = track(TrackKind::video, path, start, length);
  made->isStill = true;
  made->layer = layer;
  return made;
}

// The filter_complex graph of an argument list, split into its parts.
QStringList graphOf(const QStringList& args) {
  // The graph is the argument right after the switch. Semicolons separate its parts and do not
  // occur inside one, whereas commas do, so the split is exact. Without a graph the list is empty,
  // and a caller must not take its front.
  const qsizetype at = args.indexOf(QStringLiteral("-filter_complex"));
  return at < 0 ? QStringList() : args[at + 1].split(QLatin1Char(';'));
}

TEST(ExportGraph, NumbersHaveExactlyThreeDecimals) {
  EXPECT_EQ(n(0.5), QStringLiteral("0.500"));
  EXPECT_EQ(n(12), QStringLiteral("12.000"));
  EXPECT_EQ(n(-0.25), QStringLiteral("-0.250"));
  // The fourth decimal rounds the value up to 2.001. In the line below, a tiny negative value
  // rounds to zero and must lose its minus sign too.
  EXPECT_EQ(n(2.0005), QStringLiteral("2.001"));
  EXPECT_EQ(n(-0.0004), QStringLiteral("0.000"));
}

TEST(ExportGraph, WorkedExampleMatchesWhole) {
  EditProject project;
  project.video = track(TrackKind::video, "clip.mp4", 0, 10);
  project.addVideoSound(*project.video);
  project.overlays.push_back(photo("logo.png", 1, 2, 3));
  // The project runs from 0 to 10, the logo shows from 2 to 2 + 3 = 5, and the cut takes out its
  // last second.
  project.cuts = {{4, 5}};

  const QStringList args = project.ffmpegArgs(QStringLiteral("out.mp4"), false, kMpeg4, kConstantRate);
  // The logo's timestamps are moved by 2 seconds to meet its place in the project, and enable
  // limits it to that time. The sound is first padded to at least 10 seconds and then cut at 10,
  // so it matches the picture's length. The cuts come last, on the finished picture and the mixed
  // sound, both with the same expression.
  const QString graph = QStringList{
      QStringLiteral("[0:v]setpts=PTS-STARTPTS,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v0]"),
      QStringLiteral("[1:v]format=rgba,setpts=PTS-STARTPTS+2.000/TB[p0r]"),
      QStringLiteral("[p0r][v0]scale2ref=w='min(iw,ih*main_w/main_h)':h='min(ih,iw*main_h/main_w)'[p0][b0]"),
      QStringLiteral("[b0][p0]overlay=x=(W-w)/2:y=(H-h)/2:eof_action=pass:enable='between(t,2.000,5.000)',"
                     "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[o0]"),
      QStringLiteral("[2:a]asetpts=PTS-STARTPTS[a0]"),
      QStringLiteral("[a0]amix=inputs=1:normalize=0:duration=longest,apad=whole_dur=10.000,atrim=duration=10.000,"
                     "asetpts=PTS-STARTPTS[am]"),
      QStringLiteral("[o0]select='not(between(t,4.000,5.000))',setpts=N/FRAME_RATE/TB[vc]"),
      QStringLiteral("[am]aselect='not(between(t,4.000,5.000))',asetpts=N/SR/TB[ac]"),
  }.join(QLatin1Char(';'));
  // The clip is opened twice, as input 0 for the picture and input 2 for the sound, with the logo
  // between them. The logo is a single image, so it is looped and given its 3 seconds by -t. The
  // graph is filled in before the split, which works because it contains no vertical bar.
  const QStringList expected =
      QStringLiteral("-y|-i|clip.mp4|-f|image2|-pattern_type|none|-loop|1|-framerate|24|-t|3.000|-i|logo.png|"
                     "-i|clip.mp4|-filter_complex|%1|"
                     "-map|[vc]|-c:v|mpeg4|-q:v|2|-map|[ac]|-c:a|aac|-b:a|192k|-movflags|+faststart|out.mp4")
          .arg(graph)
          .split(QLatin1Char('|'));
  EXPECT_EQ(args, expected);
}

TEST(ExportGraph, Mp3LeavesThePicturesOut) {
  EditProject project;
  project.video = track(TrackKind::video, "clip.mp4", 0, 6);
  project.addVideoSound(*project.video);
  project.overlays.push_back(photo("logo.png", 1, 0, 3));
  const QStringList args = project.ffmpegArgs(QStringLiteral("out.mp3"), true, kMpeg4);
  EXPECT_EQ(args.mid(0, 3), (QStringList{QStringLiteral("-y"), QStringLiteral("-i"), QStringLiteral("clip.mp4")}));
  // Neither the picture of the clip nor the logo is opened, so the sound becomes input 0, where
  // the MP4 export above had it at 2.
  EXPECT_EQ(args.count(QStringLiteral("-i")), 1);
  EXPECT_EQ(graphOf(args).front(), QStringLiteral("[0:a]asetpts=PTS-STARTPTS[a0]"));
  EXPECT_EQ(args.mid(args.size() - 8),
            QStringLiteral("-map|[am]|-vn|-c:a|libmp3lame|-q:a|2|out.mp3").split(QLatin1Char('|')));
  EXPECT_FALSE(args.contains(QStringLiteral("mpeg4")));
}

TEST(ExportGraph, Mp4WithoutSoundHasNoAudioMapping) {
  EditProject project;
  project.video = track(TrackKind::video, "clip.mp4", 0, 6);
  // The video's own sound is a track that addVideoSound adds. It was not called here, so the
  // project is silent.
  const QStringList args = project.ffmpegArgs(QStringLiteral("o.mp4"), false, kMpeg4);
  EXPECT_EQ(graphOf(args), QStringList{QStringLiteral("[0:v]setpts=PTS-STARTPTS,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v0]")});
  EXPECT_FALSE(args.contains(QStringLiteral("-c:a")));
  // With no overlays and no cuts the main chain's label v0 is mapped directly. Comparing from the
  // first -map to the end also shows that there is no second one.
  EXPECT_EQ(args.mid(args.indexOf(QStringLiteral("-map"))),
            QStringLiteral("-map|[v0]|-c:v|mpeg4|-q:v|2|-movflags|+faststart|o.mp4").split(QLatin1Char('|')));
}

TEST(ExportGraph, MainTrackChain) {
  struct Case {
    const char* name;
    std::function<void(EditProject&)> build;
    QString chain;
  } cases[] = {
      {"still shorter than the sound",
       [](EditProject& p) {
         // The photo ends at 5 and the sound at 8, so its last picture is repeated for 3 more
         // seconds. The scaling acts when either side is over 8190: it sets the longer side to
         // 8190, and -2 works out the other one in proportion as an even number.
         p.video = photo("a.jpg", 0, 0, 5);
         p.audio.push_back(track(TrackKind::audio, "s.mp3", 0, 8));
       },
       QStringLiteral("[0:v]trim=duration=5.000,setpts=PTS-STARTPTS,"
                      "scale=w='if(gt(iw,8190)+gt(ih,8190),if(gte(iw,ih),8190,-2),iw)':"
                      "h='if(gt(iw,8190)+gt(ih,8190),if(gte(iw,ih),-2,8190),ih)',"
                      "tpad=stop_mode=clone:stop_duration=3.000,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v0]")},
      {"extended video starting late",
       [](EditProject& p) {
         // Extending 6 seconds to 9 repeats the last picture for 3, and the late start puts 1.5
         // seconds of black in front. Together they end at 10.5, just where the sound does, so no
         // more padding is needed.
         p.video = track(TrackKind::video, "v.mp4", 1.5, 6);
         p.video->extendedTo = 9;
         p.audio.push_back(track(TrackKind::audio, "s.mp3", 0, 10.5));
       },
       QStringLiteral("[0:v]setpts=PTS-STARTPTS,tpad=stop_mode=clone:stop_duration=3.000,"
                      "tpad=start_mode=add:start_duration=1.500:color=black,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v0]")},
      {"trimmed, cropped and faded",
       [](EditProject& p) {
         p.video = track(TrackKind::video, "v.mp4", 0, 6);
         // The crop holds edges, not sizes: 0.6 - 0.1 gives a width of 0.5 and 1 - 0.25 a height
         // of 0.75. The main picture has nothing beneath it, so its opacity scales red, green and
         // blue towards black instead of using an alpha channel.
         p.video->trimmedTo = 4;
         p.video->opacity = 0.99;
         p.crop = CropRect{0.1, 0.25, 0.6, 1};
       },
       QStringLiteral("[0:v]trim=duration=4.000,setpts=PTS-STARTPTS,crop=iw*0.500:ih*0.750:iw*0.100:ih*0.250,"
                      "format=rgb24,colorchannelmixer=rr=0.990:gg=0.990:bb=0.990,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v0]")},
      {"almost opaque",
       [](EditProject& p) {
         p.video = track(TrackKind::video, "v.mp4", 0, 6);
         // Close enough to 1 to count as opaque, so the colour step is left out, while the 0.99 of
         // the case above still gets one.
         p.video->opacity = 0.996;
       },
       QStringLiteral("[0:v]setpts=PTS-STARTPTS,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v0]")},
  };
  for (const Case& c : cases) {
    EditProject project;
    c.build(project);
    // The main track's chain is the first part of the graph, whatever sounds the case adds.
    EXPECT_EQ(graphOf(project.ffmpegArgs(QStringLiteral("o.mp4"), false, kMpeg4)).front(), c.chain) << c.name;
  }
}

TEST(ExportGraph, NonSquarePixelsAreMadeSquareFirst) {
  EditProject project;
  project.video = track(TrackKind::video, "v.mp4", 0, 6);
  project.video->trimmedTo = 4;
  // Pixels that are not square are stretched in width by their aspect ratio, then marked as
  // square. At a ratio of 16:15, for example, a width of 720 becomes 768.
  EXPECT_EQ(graphOf(project.ffmpegArgs(QStringLiteral("o.mp4"), false, kMpeg4, {.squarePixels = false})).front(),
            QStringLiteral("[0:v]trim=duration=4.000,setpts=PTS-STARTPTS,scale=iw*sar:ih,setsar=1,scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[v0]"));
}

TEST(ExportGraph, OverlaysStackByLayer) {
  EditProject project;
  project.video = track(TrackKind::video, "v.mp4", 0, 10);
  project.overlays.push_back(photo("high.png", 2, 1, 2));
  project.overlays.push_back(photo("low.png", 1, 4, 2));
  project.overlays.push_back(photo("early.png", 1, 0, 1));
  // The last overlay at this point is early.png, so that is the one made half transparent.
  project.overlays.back()->opacity = 0.5;
  project.video->start = 1;  // the early overlay still starts the project
  project.overlays.push_back(photo("faded.png", 3, 6, 1));
  const QStringList args = project.ffmpegArgs(QStringLiteral("o.mp4"), false, kMpeg4);
  const QStringList inputs = args.mid(0, args.indexOf(QStringLiteral("-filter_complex")));
  // Overlays are taken by layer and, within one layer, by start: early.png comes before low.png
  // although it was added later. Whatever comes later is drawn on top.
  EXPECT_EQ(inputs.filter(QStringLiteral(".png")),
            (QStringList{QStringLiteral("early.png"), QStringLiteral("low.png"), QStringLiteral("high.png"),
                         QStringLiteral("faded.png")}));
  const QStringList graph = graphOf(args);
  // Part 0 is the main track and each overlay adds three parts: prepare, scale, overlay. The first
  // takes 1 to 3, the second 4 to 6 and the fourth 10 to 12.
  EXPECT_EQ(graph[1], QStringLiteral("[1:v]format=rgba,colorchannelmixer=aa=0.500,setpts=PTS-STARTPTS+0.000/TB[p0r]"));
  EXPECT_EQ(graph[3], QStringLiteral("[b0][p0]overlay=x=(W-w)/2:y=(H-h)/2:eof_action=pass:enable='between(t,0.000,1.000)'[o0]"));
  EXPECT_TRUE(graph[6].startsWith(QStringLiteral("[b1][p1]overlay"))) << graph[6].toStdString();
  EXPECT_TRUE(graph[12].endsWith(QStringLiteral(",scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[o3]"))) << graph[12].toStdString();
  // The conversion to the output format belongs to the last overlay alone. The "[o" in the filter
  // text leaves out the main track, whose chain ends in the same conversion but under the label
  // v0.
  EXPECT_EQ(graph.filter(QStringLiteral("scale=out_color_matrix=bt601:out_range=tv,format=yuv420p[o")).size(), 1);

}

TEST(ExportGraph, SoundChains) {
  struct Case {
    const char* name;
    std::function<void(EditTrack&)> change;
    QString part;
  } cases[] = {
      {"looped", [](EditTrack& t) { t.extendedTo = 9; },
       QStringLiteral("[1:a]aloop=loop=-1:size=2147483647,atrim=duration=9.000,asetpts=PTS-STARTPTS[a0]")},
      {"trimmed", [](EditTrack& t) { t.trimmedTo = 2.5; }, QStringLiteral("[1:a]atrim=duration=2.500,asetpts=PTS-STARTPTS[a0]")},
      {"loud", [](EditTrack& t) { t.volume = 1.5; }, QStringLiteral("[1:a]asetpts=PTS-STARTPTS,volume=1.50[a0]")},
      {"nearly one", [](EditTrack& t) { t.volume = 1.005; }, QStringLiteral("[1:a]asetpts=PTS-STARTPTS[a0]")},
      {"silent", [](EditTrack& t) { t.volume = 0; }, QStringLiteral("[1:a]asetpts=PTS-STARTPTS,volume=0.00[a0]")},
      {"late", [](EditTrack& t) { t.start = 2.25; }, QStringLiteral("[1:a]asetpts=PTS-STARTPTS,adelay=2250:all=1[a0]")},
      {"a hair late", [](EditTrack& t) { t.start = 0.0004; }, QStringLiteral("[1:a]asetpts=PTS-STARTPTS[a0]")},
  };
  for (const Case& c : cases) {
    EditProject project;
    project.video = track(TrackKind::video, "v.mp4", 0, 6);
    TrackRef sound = track(TrackKind::audio, "s.mp3", 0, 4);
    // An extended sound is looped without end and then cut to length. A volume of 1.005 is near
    // enough to 1 to need no filter, but 0 still needs one. The delay is in whole milliseconds:
    // 2.25 seconds gives 2250, while 0.0004 rounds to 0 and is dropped.
    c.change(*sound);
    project.audio.push_back(sound);
    // The main picture is part 0 and input 0, and the video has no sound of its own, so the sound
    // under test is part 1 and reads input 1.
    EXPECT_EQ(graphOf(project.ffmpegArgs(QStringLiteral("o.mp4"), false, kMpeg4))[1], c.part) << c.name;
  }
}

TEST(ExportGraph, CutsAreMeasuredFromTheOrigin) {
  EditProject project;
  project.video = track(TrackKind::video, "v.mp4", 2, 10);
  // Unsorted and overlapping on purpose. They are sorted, {3, 4} and {3.5, 5} merge into 3 to 5,
  // and the origin of 2 is taken off, which leaves 1 to 3 and 6 to 7.
  project.cuts = {{8, 9}, {3, 4}, {3.5, 5}};
  EXPECT_EQ(project.cutExpression(), QStringLiteral("between(t,1.000,3.000)+between(t,6.000,7.000)"));
  // With a constant rate the remaining pictures are simply counted. The other form, checked next,
  // takes off 2 seconds after time 3 and 1 more after time 7, so a picture at 8 lands at 5.
  EXPECT_EQ(graphOf(project.ffmpegArgs(QStringLiteral("o.mp4"), false, kMpeg4, kConstantRate)).back(),
            QStringLiteral("[v0]select='not(between(t,1.000,3.000)+between(t,6.000,7.000))',setpts=N/FRAME_RATE/TB[vc]"));
  // A rate not known to be constant: each picture is moved back by the cuts before it.
  EXPECT_EQ(graphOf(project.ffmpegArgs(QStringLiteral("o.mp4"), false, kMpeg4)).back(),
            QStringLiteral("[v0]select='not(between(t,1.000,3.000)+between(t,6.000,7.000))',"
                           "setpts='PTS-(2.000*gt(T,3.000)+1.000*gt(T,7.000))/TB'[vc]"));
  // A still's pictures come at its own constant rate.
  project.video->isStill = true;
  EXPECT_TRUE(graphOf(project.ffmpegArgs(QStringLiteral("o.mp4"), false, kMpeg4)).back().endsWith(
      QStringLiteral(",setpts=N/FRAME_RATE/TB[vc]")));
  project.video->isStill = false;
  // The project ends at 2 + 10 = 12, so this cut lies wholly outside it. The expression is empty,
  // and the graph gets no select step at all.
  project.cuts = {{20, 30}};
  EXPECT_EQ(project.cutExpression(), QString());
  EXPECT_EQ(graphOf(project.ffmpegArgs(QStringLiteral("o.mp4"), false, kMpeg4)).size(), 1);
}

}  // namespace
}  // namespace kelvo
