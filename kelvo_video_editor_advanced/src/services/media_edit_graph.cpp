// The export graph: one FFmpeg run that lays the main track, the photo
// overlays and the sounds on the project timeline (output second 0 is the
// project's origin), takes out the kept cuts and applies crop, opacity and
// volume. Seconds are written with three decimals, volumes with two and
// sound delays in whole milliseconds.
#include "services/media_edit_model.h"

#include "services/ffmpeg_arguments.h"
#include "services/ffmpeg_inputs.h"
#include "services/ffmpeg_text.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace media_edit_internal {

// Rounding to whole thousandths first lets -0.0004, which rounds to a negative zero, come out as
// "0.000".
QString n(double x) {
  double thousandths = std::round(x * 1000);
  if (thousandths == 0) thousandths = 0;  // no "-0.000"
  return QString::number(thousandths / 1000, 'f', 3);
}

}  // namespace media_edit_internal

namespace {

using media_edit_internal::n;

// The video encoder takes no side above 8191 pixels: a larger photo (a
// panorama) is made smaller to fit, its proportions kept and its sides even.
const QString kFitEncoder = QStringLiteral(
    "scale=w='if(gt(iw,8190)+gt(ih,8190),if(gte(iw,ih),8190,-2),iw)':"
    "h='if(gt(iw,8190)+gt(ih,8190),if(gte(iw,ih),-2,8190),ih)'");

// In scale2ref, iw and ih are the frame's sides and main_w and main_h the photo's. On a 1920 x
// 1080 frame a 3000 x 4000 photo gets w = min(1920, 810) = 810 and h = min(1080, 2560) = 1080; a
// small photo is enlarged the same way.
const QString kFitToFrame = QStringLiteral("scale2ref=w='min(iw,ih*main_w/main_h)':h='min(ih,iw*main_h/main_w)'");

// The add functions below fill this in turn: each appends its inputs and filter chains and leaves
// the name of the link the next one reads.
struct GraphBuilder {
  QStringList inputs;
  QStringList parts;
  // The number FFmpeg gives the next input; it has to grow by one with each "-i" added, or later
  // chains read the wrong file.
  int k = 0;
  // Both labels are kept without brackets, and an empty one means there is no such stream to cut
  // or map.
  QString videoLabel;
  QString audioLabel;
};

// The options stand before "-i" because they belong to that input. Without `seconds` the picture
// repeats without end, so the caller has to trim it.
QStringList loopedPicture(const QString& path, const std::optional<double>& seconds) {
  QStringList input = stillInputOptions();
  input << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate") << QStringLiteral("24");
  if (seconds) input << QStringLiteral("-t") << n(*seconds);
  input << QStringLiteral("-i") << path;
  return input;
}

// Needs project.video set, and has to run before the other add functions because it reads input 0
// by number.
void addMainTrack(const EditProject& project, bool squarePixels, GraphBuilder& graph) {
  const EditTrack& main = *project.video;
  const double origin = project.origin();
  const double shown = main.shownLength();
  if (main.isStill)
    graph.inputs << loopedPicture(main.path, std::nullopt);
  else
    graph.inputs << QStringLiteral("-i") << main.path;
  graph.k = 1;

  // The trim comes first: it ends a still's endless loop, and the padding after it counts from the
  // last picture that is left.
  QStringList filters;
  if (main.isStill)
    filters << QStringLiteral("trim=duration=") + n(shown);
  else if (main.trimmedTo)
    filters << QStringLiteral("trim=duration=") + n(*main.trimmedTo);
  filters << QStringLiteral("setpts=PTS-STARTPTS");
  if (main.isStill) filters << kFitEncoder;
  // Stretches pixels that are not square, so 1440 x 1080 at 4:3 becomes 1920 x 1080; overlays are
  // fitted by pixel counts and would look distorted otherwise.
  if (!squarePixels) filters << QStringLiteral("scale=iw*sar:ih,setsar=1");
  // The seconds the last picture is frozen for a stretched video: trimmed to 6 and extended to 9
  // gives 3. The tail adds the time from the track's end to the project's end.
  const double hold =
      main.isStill || !main.extendedTo ? 0 : std::max(0.0, *main.extendedTo - main.trimmedTo.value_or(main.length));
  const double tail = project.endTime() - (main.start + shown) + hold;
  if (tail > 0.01) filters << QStringLiteral("tpad=stop_mode=clone:stop_duration=") + n(tail);
  // Black fills the time before the main track: a start of 5 with an origin of 3 gives 2 seconds.
  const double lead = main.start - origin;
  if (lead > 0.01) filters << QStringLiteral("tpad=start_mode=add:start_duration=") + n(lead) + QStringLiteral(":color=black");
  // The crop edges are fractions of the picture: left 0.25 and right 0.75 of 1920 pixels keep 960
  // from pixel 480 on. Overlays come later, so they are fitted to the cropped frame.
  if (const std::optional<CropRect>& c = project.crop)
    filters << QStringLiteral("crop=iw*%1:ih*%2:iw*%3:ih*%4")
                   .arg(n(c->right - c->left), n(c->bottom - c->top), n(c->left), n(c->top));
  // Nothing lies beneath the main track, so opacity darkens it towards black: at 0.5 a colour
  // value of 200 becomes 100.
  if (main.opacity < 0.995) {
    const QString o = n(std::clamp(main.opacity, 0.0, 1.0));
    filters << QStringLiteral("format=rgb24,colorchannelmixer=rr=%1:gg=%1:bb=%1").arg(o);
  }
  filters << encoderPictures();
  graph.parts << QStringLiteral("[0:v]") + filters.join(QLatin1Char(',')) + QStringLiteral("[v0]");
  graph.videoLabel = QStringLiteral("v0");
}

void addOverlays(const EditProject& project, GraphBuilder& graph) {
  // Sorts a copy, leaving the project's order alone. Lower layers are laid first and end up
  // beneath; equal layers go by start, then by their order in the project.
  std::vector<TrackRef> sorted = project.overlays;
  std::stable_sort(sorted.begin(), sorted.end(), [](const TrackRef& a, const TrackRef& b) {
    if (a->layer != b->layer) return a->layer < b->layer;
    return a->start < b->start;
  });
  const double origin = project.origin();
  for (std::size_t j = 0; j < sorted.size(); ++j) {
    const EditTrack& overlay = *sorted[j];
    const double shown = overlay.shownLength();
    const double rel = overlay.start - origin;
    const double stop = rel + shown;
    // An overlay over before output second 0 is skipped before its input is added, which keeps k
    // in step.
    if (stop <= 0) continue;
    const QString p = QStringLiteral("p%1").arg(j);
    graph.inputs << loopedPicture(overlay.path, shown);
    QStringList filters{QStringLiteral("format=rgba")};
    if (overlay.opacity < 0.995)
      filters << QStringLiteral("colorchannelmixer=aa=") + n(std::clamp(overlay.opacity, 0.0, 1.0));
    // Moves the photo's first picture to its place on the timeline. One that starts before second
    // 0 begins at 0, and the overlay's enable range still ends it on time.
    filters << QStringLiteral("setpts=PTS-STARTPTS+") + n(std::max(0.0, rel)) + QStringLiteral("/TB");
    graph.parts << QStringLiteral("[%1:v]").arg(graph.k) + filters.join(QLatin1Char(',')) + QStringLiteral("[%1r]").arg(p);
    // scale2ref takes the video so far as its reference and hands it on as b plus the number. A
    // link can be read only once, so the overlay has to continue from that new name.
    graph.parts << QStringLiteral("[%1r][%2]").arg(p, graph.videoLabel) + kFitToFrame +
                       QStringLiteral("[%1][b%2]").arg(p).arg(j);
    const QString last = j + 1 == sorted.size() ? QStringLiteral(",") + encoderPictures() : QString();
    graph.parts << QStringLiteral("[b%1][%2]overlay=x=(W-w)/2:y=(H-h)/2:eof_action=pass:enable='between(t,%3,%4)'%5[o%1]")
                       .arg(j)
                       .arg(p, n(std::max(0.0, rel)), n(stop), last);
    graph.videoLabel = QStringLiteral("o%1").arg(j);
    ++graph.k;
  }
}

void addSounds(const EditProject& project, GraphBuilder& graph) {
  if (project.audio.empty()) return;
  const double origin = project.origin();
  QString labels;
  for (std::size_t j = 0; j < project.audio.size(); ++j) {
    const EditTrack& sound = *project.audio[j];
    graph.inputs << QStringLiteral("-i") << sound.path;
    QStringList filters;
    // A sound extended past its end repeats from the file's beginning: 4 seconds extended to 10
    // play two and a half times. aloop never ends by itself, so atrim has to follow it.
    if (sound.extendedTo && sound.trimmedTo.value_or(sound.length) < *sound.extendedTo)
      filters << QStringLiteral("aloop=loop=-1:size=2147483647") << QStringLiteral("atrim=duration=") + n(*sound.extendedTo);
    else if (sound.trimmedTo)
      filters << QStringLiteral("atrim=duration=") + n(*sound.trimmedTo);
    filters << QStringLiteral("asetpts=PTS-STARTPTS");
    if (std::abs(sound.volume - 1) > 0.01) filters << QStringLiteral("volume=") + twoDecimals(sound.volume);
    // A start of 3.25 with an origin of 1 gives 2250 ms, applied to all channels. A sound starting
    // before the origin gets no delay and plays from second 0.
    const long long delay = std::llround((sound.start - origin) * 1000);
    if (delay > 0) filters << QStringLiteral("adelay=%1:all=1").arg(delay);
    const QString label = QStringLiteral("[a%1]").arg(j);
    graph.parts << QStringLiteral("[%1:a]").arg(graph.k) + filters.join(QLatin1Char(',')) + label;
    labels += label;
    ++graph.k;
  }
  // normalize=0 keeps amix from lowering each sound as more are mixed. Padding and then trimming
  // to the span makes the sound exactly as long as the project.
  const QString span = n(project.span());
  graph.parts << labels +
                     QStringLiteral("amix=inputs=%1:normalize=0:duration=longest,apad=whole_dur=%2,atrim=duration=%2,"
                                    "asetpts=PTS-STARTPTS[am]")
                         .arg(project.audio.size())
                         .arg(span);
  graph.audioLabel = QStringLiteral("am");
}

// The time each picture kept around the cuts shows at. At a constant rate
// the kept pictures are numbered at that rate; otherwise (a phone's video,
// whose rate follows the light) the pictures would run fast or slow by the
// rate they were numbered at, so each keeps its own time moved back by the
// length of the cuts before it, as the sound's samples are.
QString keptPictureTimes(const std::vector<TrimSection>& cuts, double origin, bool constantRate) {
  if (constantRate) return QStringLiteral("setpts=N/FRAME_RATE/TB");
  // With cuts 2 to 4 and 6 to 7, a picture at 8 moves back by 2 + 1 to 5, while one at 5 moves
  // back by 2 to 3.
  QStringList before;
  for (const TrimSection& cut : cuts) {
    // The cut's ends as the select reads them.
    const QString end = n(cut.end - origin);
    // Subtracts the rounded ends, not the exact ones: 1.0004 to 2.0006 is removed as 1.000 to
    // 2.001, so the shift has to be 1.001, not 1.000.
    before << QStringLiteral("%1*gt(T,%2)").arg(n(end.toDouble() - n(cut.start - origin).toDouble()), end);
  }
  return QStringLiteral("setpts='PTS-(%1)/TB'").arg(before.join(QLatin1Char('+')));
}

// Runs after everything is laid and mixed. Picture and sound are cut by the same expression, which
// keeps them together.
void addCuts(const EditProject& project, bool constantRate, GraphBuilder& graph) {
  const QString expression = project.cutExpression();
  if (expression.isEmpty()) return;
  if (!graph.videoLabel.isEmpty()) {
    // The single quotes keep the commas inside the expression from being read as the start of
    // another filter.
    graph.parts << QStringLiteral("[%1]select='not(%2)',%3[vc]")
                       .arg(graph.videoLabel, expression,
                            keptPictureTimes(project.keptCuts(), project.origin(), constantRate));
    graph.videoLabel = QStringLiteral("vc");
  }
  if (!graph.audioLabel.isEmpty()) {
    graph.parts << QStringLiteral("[%1]aselect='not(%2)',asetpts=N/SR/TB[ac]").arg(graph.audioLabel, expression);
    graph.audioLabel = QStringLiteral("ac");
  }
}

}  // namespace

// Cuts of 2 to 4 and 6 to 7 from an origin of 0 give
// "between(t,2.000,4.000)+between(t,6.000,7.000)", which is above 0 inside a cut, both ends
// included. No cuts give an empty text.
QString EditProject::cutExpression() const {
  const double first = origin();
  QStringList ranges;
  for (const TrimSection& cut : keptCuts())
    ranges << QStringLiteral("between(t,%1,%2)").arg(n(cut.start - first), n(cut.end - first));
  return ranges.join(QLatin1Char('+'));
}

QStringList EditProject::ffmpegArgs(const QString& out, bool mp3, const QStringList& encoder,
                                    const MainPicture& main) const {
  GraphBuilder graph;
  // An MP3 skips the pictures altogether, so its first sound becomes input 0.
  if (video && !mp3) {
    addMainTrack(*this, main.squarePixels, graph);
    addOverlays(*this, graph);
  }
  addSounds(*this, graph);
  // A still is looped at a rate of its own.
  addCuts(*this, main.constantRate || (video && video->isStill), graph);

  QStringList args{QStringLiteral("-y")};
  args << graph.inputs << QStringLiteral("-filter_complex") << graph.parts.join(QLatin1Char(';'));
  // The audio label is mapped untested here, so an MP3 requires a project with at least one sound.
  if (mp3) {
    args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.audioLabel) << QStringLiteral("-vn")
         << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-q:a") << QStringLiteral("2");
  } else {
    if (!graph.videoLabel.isEmpty()) args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.videoLabel) << encoder;
    if (!graph.audioLabel.isEmpty())
      args << QStringLiteral("-map") << QStringLiteral("[%1]").arg(graph.audioLabel) << QStringLiteral("-c:a")
           << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("192k");
    // Puts the MP4's index at the front, so playing can begin before the whole file has arrived.
    args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
  }
  args << out;
  return args;
}

}  // namespace kelvo
