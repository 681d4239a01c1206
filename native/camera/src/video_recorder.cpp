/*
 * Encodes pictures and sound into one MP4 file on a worker thread. The add methods queue frames
 * under the mutex; run takes them out in order, converts and encodes them, and send writes the
 * packets. Between the constructor and the join in finish, the worker alone uses the encoders and
 * the output. Both streams count time from startMicros_. A failure on the worker is kept, stops
 * the intake and is thrown again by finish.
 */
#include "video_recorder.h"

#include "kelvo/camera/camera_service.h"
#include "kelvo/engine/disk_full.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdio>

namespace kelvo::camera {
namespace {

// Queued pictures beyond this many (about a second and a half) are dropped
// rather than held in memory while the encoder catches up.
constexpr int kMostQueuedPictures = 45;
constexpr std::int64_t kMicrosPerSecond = 1000000;

[[noreturn]] void fail(const QString& what, int code) {
  throw CameraException(CameraError::failed, QStringLiteral("%1: %2").arg(what, avErrorText(code)));
}

// A recording that cannot start on a full disk says the one sentence for
// it; anything else says what failed.
[[noreturn]] void failToStart(const QString& what, int code) {
  // AVUNERROR turns FFmpeg's negative code back into the errno value, so AVERROR(ENOSPC) arrives
  // as ENOSPC.
  if (diskIsFull(AVUNERROR(code))) throw CameraException(CameraError::failed, QString::fromLatin1(kDiskFullSentence));
  fail(what, code);
}

// Zero and positive answers are successes in FFmpeg, often counts, so just negative ones throw.
void check(int code, const char* what) {
  if (code < 0) fail(QString::fromLatin1(what), code);
}

}  // namespace

// Frees the fifo with the recorder, also when the constructor throws after setUpSound has made it.
struct VideoRecorder::SoundFifo {
  AVAudioFifo* fifo = nullptr;
  ~SoundFifo() {
    if (fifo) av_audio_fifo_free(fifo);
  }
};

// Works in the order the muxer needs: the format context, its streams, the open file, then the
// header, which fixes the streams. The thread starts last, so it meets a complete recorder.
VideoRecorder::VideoRecorder(const QString& path, PictureFormat picture, std::optional<SoundFormat> sound,
                             std::int64_t startMicros, std::function<void(QString)> failed)
    : path_(path), startMicros_(startMicros), packet_(newPacket()), failed_(std::move(failed)) {
  try {
    const QByteArray file = path.toUtf8();
    check(avformat_alloc_output_context2(&output_, nullptr, "mp4", file.constData()), "The recording cannot be made");
    setUpPicture(picture);
    if (sound) setUpSound(*sound);
    // The "file:" form: no name is read as another protocol.
    const QByteArray url = "file:" + file;
    int result = avio_open(&output_->pb, url.constData(), AVIO_FLAG_WRITE);
    if (result < 0) failToStart(QStringLiteral("The recording file could not be created"), result);
    // Every fragment goes to disk as soon as it is complete.
    output_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    output_->flush_packets = 1;
    AVDictionary* options = nullptr;
    // empty_moov writes a header without samples at the start, frag_keyframe begins a fragment at
    // each video keyframe, and default_base_moof makes each fragment's offsets relative to itself.
    // Together they let the file play without a finished index.
    av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
    result = avformat_write_header(output_, &options);
    // The header call leaves the options it did not use in the dictionary, so it is freed on
    // success and on failure.
    av_dict_free(&options);
    if (result < 0) failToStart(QStringLiteral("The recording file could not be written"), result);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the raw output_ is
    // released here.
    close();
    throw;
  }
  thread_ = std::thread([this] { run(); });
}

// A recorder dropped without finish still completes its file here. No exception may leave a
// destructor, so a write failure is swallowed; callers that need to know must call finish
// themselves.
VideoRecorder::~VideoRecorder() {
  if (thread_.joinable()) {
    try {
      finish();
    } catch (...) {
    }
  }
  close();
}

void VideoRecorder::setUpPicture(PictureFormat picture) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) throw CameraException(CameraError::failed, QStringLiteral("No video encoder is available."));
  pictureEncoder_.reset(avcodec_alloc_context3(codec));
  if (!pictureEncoder_) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for the video encoder."));
  AVCodecContext* encoder = pictureEncoder_.get();
  // 4:2:0 pictures share one colour sample among two by two pixels, so odd sizes are rounded down:
  // 1081 becomes 1080.
  encoder->width = picture.width & ~1;
  encoder->height = picture.height & ~1;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  // What the camera's pictures are converted with (the converter's default:
  // BT.601, limited range), told to every player that shows the file.
  encoder->colorspace = AVCOL_SPC_SMPTE170M;
  encoder->color_range = AVCOL_RANGE_MPEG;
  encoder->color_primaries = AVCOL_PRI_BT709;
  encoder->color_trc = AVCOL_TRC_BT709;
  encoder->time_base = {1, 1000};  // capture times in milliseconds
  encoder->framerate = {picture.framesPerSecond, 1};
  // At 30 a keyframe comes after 30 pictures at the latest. A camera that delivers fewer a second
  // would stretch that, so encodePicture also forces keyframes by time.
  encoder->gop_size = picture.framesPerSecond;
  // Without B-frames, packets leave the encoder in capture order and no picture waits for a later
  // one.
  encoder->max_b_frames = 0;
  encoder->thread_count = 0;  // as many as the machine has
  if (codec->id == AV_CODEC_ID_H264) {
    // Fast enough for 1080p at 30 pictures a second on a busy machine.
    av_opt_set(encoder->priv_data, "preset", "superfast", 0);
    av_opt_set(encoder->priv_data, "tune", "zerolatency", 0);
    // Makes the keyframes that encodePicture forces IDR pictures, from which a player can start
    // decoding.
    av_opt_set(encoder->priv_data, "forced-idr", "1", 0);
  } else {
    // A quarter of a bit per pixel: 1920x1080 at 30 gives 15552000 bits a second.
    encoder->bit_rate = std::int64_t(encoder->width) * encoder->height * picture.framesPerSecond / 4;
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 4;
  }
  // MP4 keeps the codec's parameters in the file header, not in the packets. The flag has to be
  // set before the encoder opens.
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(encoder, codec, nullptr), "The video encoder could not start");
  pictureStream_ = avformat_new_stream(output_, nullptr);
  if (!pictureStream_) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for the recording."));
  // Copied after avcodec_open2, which fills in the codec's extra data.
  check(avcodec_parameters_from_context(pictureStream_->codecpar, encoder), "The video stream cannot be made");
  // A request: avformat_write_header may choose another time base, which is why send rescales.
  pictureStream_->time_base = encoder->time_base;
  converted_ = newFrame();
  converted_->format = encoder->pix_fmt;
  converted_->width = encoder->width;
  converted_->height = encoder->height;
  check(av_frame_get_buffer(converted_.get(), 0), "Out of memory for the recording");
}

void VideoRecorder::setUpSound(SoundFormat sound) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) throw CameraException(CameraError::failed, QStringLiteral("No AAC encoder is available."));
  soundEncoder_.reset(avcodec_alloc_context3(codec));
  if (!soundEncoder_) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for the sound encoder."));
  AVCodecContext* encoder = soundEncoder_.get();
  encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
  encoder->sample_rate = sound.sampleRate;
  // One or two channels: 0 becomes 1 and 6 becomes 2, with the resampler converting from what was
  // captured.
  av_channel_layout_default(&encoder->ch_layout, std::clamp(sound.channels, 1, 2));
  encoder->bit_rate = 128000;
  // One tick is one sample, so a sound's pts is a sample count.
  encoder->time_base = {1, sound.sampleRate};
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(encoder, codec, nullptr), "The sound encoder could not start");
  soundStream_ = avformat_new_stream(output_, nullptr);
  if (!soundStream_) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for the recording."));
  check(avcodec_parameters_from_context(soundStream_->codecpar, encoder), "The sound stream cannot be made");
  soundStream_->time_base = encoder->time_base;
  fifo_ = std::make_unique<SoundFifo>();
  // Starts with room for one second; av_audio_fifo_write enlarges it when more arrives.
  fifo_->fifo = av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, encoder->sample_rate);
  if (!fifo_->fifo) throw CameraException(CameraError::failed, QStringLiteral("Out of memory for the recording."));
  soundBlock_ = newFrame();
}

void VideoRecorder::addPicture(const AVFrame* frame, std::int64_t capturedMicros) {
  std::lock_guard lock(mutex_);
  if (finishing_) return;
  // The arriving picture is the one dropped, so those already queued keep their order and times.
  if (queuedPictures_ >= kMostQueuedPictures) {
    droppedPictures_ = true;
    return;
  }
  queue_.push_back({referenceTo(frame), capturedMicros, true});
  ++queuedPictures_;
  wake_.notify_one();
}

// Sound has no queue limit: its times are counted in samples, so a dropped block would move all
// later sound forward. soundEncoder_ is set in the constructor and not changed afterwards, so it
// is read without the lock.
void VideoRecorder::addSound(const AVFrame* frame, std::int64_t capturedMicros) {
  if (!soundEncoder_) return;
  std::lock_guard lock(mutex_);
  if (finishing_) return;
  queue_.push_back({referenceTo(frame), capturedMicros, false});
  wake_.notify_one();
}

// The flag stops the intake, but run still empties the queue before it ends. After the join the
// worker is gone and the add methods return early, so droppedPictures_ and failure_ are read
// without the lock. A second call finds no thread and no output and gives the same answer.
QString VideoRecorder::finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  close();
  if (droppedPictures_) std::fputs("camera: the recording dropped pictures while its encoder caught up\n", stderr);
  if (failure_) {
    try {
      std::rethrow_exception(failure_);
    } catch (const CameraException& error) {
      throw CameraException(CameraError::failed,
                            QStringLiteral("The recording could not be written completely: %1").arg(error.message()));
    }
  }
  return path_;
}

void VideoRecorder::run() {
  try {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
        // An empty queue here means finishing. As long as items remain they are encoded, even
        // after finish was called.
        if (queue_.empty()) break;
        item = std::move(queue_.front());
        queue_.pop_front();
        if (item.picture) --queuedPictures_;
      }
      // Encoding runs with the mutex released, so a capture thread waits for a queue operation at
      // most, not for the encoder.
      if (item.picture) {
        encodePicture(item);
      } else {
        encodeSound(item);
      }
    }
    // A null frame tells an encoder that no more come, and the packets it still holds are written.
    // This must happen before the trailer.
    send(pictureEncoder_.get(), pictureStream_, nullptr);
    if (soundEncoder_) {
      // The last short block has to go in before the null frame, after which the encoder accepts
      // no more sound.
      drainSound(true);
      send(soundEncoder_.get(), soundStream_, nullptr);
    }
    check(av_write_trailer(output_), "The recording could not be finished");
  } catch (...) {
    failure_ = std::current_exception();
    // Tells whether finish had already begun. Setting finishing_ turns later frames away, and
    // clearing the queue releases those still held.
    bool stopped = false;
    {
      std::lock_guard lock(mutex_);
      stopped = finishing_;
      finishing_ = true;
      queue_.clear();
    }
    // Told at once while recording; a failure while finishing is the
    // answer of finish itself.
    if (!stopped && failed_) {
      try {
        std::rethrow_exception(failure_);
      } catch (const CameraException& error) {
        failed_(error.message());
      } catch (...) {
        failed_(QStringLiteral("The recording could not be written."));
      }
    }
  }
}

void VideoRecorder::encodePicture(const Item& item) {
  const std::int64_t pts = (item.capturedMicros - startMicros_) / 1000;
  // lastPicturePts_ starts at -1, so a first picture at 0 is kept and one taken 5 ms before the
  // start, at -5, is dropped. The encoder and the muxer need rising times.
  if (pts <= lastPicturePts_) return;  // two pictures in one millisecond: keep the first
  lastPicturePts_ = pts;
  const AVFrame* frame = item.frame.get();
  AVCodecContext* encoder = pictureEncoder_.get();
  // Keeps the scaler while size and format stay the same, and otherwise frees it and makes
  // another. release hands over the old one so that the handle does not free it a second time.
  scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height, AVPixelFormat(frame->format),
                                     encoder->width, encoder->height, encoder->pix_fmt, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr));
  if (!scaler_) throw CameraException(CameraError::failed, QStringLiteral("The camera's pictures cannot be converted."));
  // The encoder may still hold the previous picture's buffer; then this gives converted_ a new
  // one, so that picture is not overwritten.
  check(av_frame_make_writable(converted_.get()), "Out of memory for the recording");
  sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, converted_->data, converted_->linesize);
  converted_->pts = pts;
  // A keyframe, and so a new fragment, every second of capture time.
  converted_->pict_type = AV_PICTURE_TYPE_NONE;
  // The mark starts at 0, so the first picture is a keyframe. A picture at 1033000 is forced and
  // moves the mark to 2000000; if the next comes at 3500000 it is forced once, and the mark moves
  // to 4000000.
  if (item.capturedMicros - startMicros_ >= nextKeyframeMicros_) {
    converted_->pict_type = AV_PICTURE_TYPE_I;
    while (nextKeyframeMicros_ <= item.capturedMicros - startMicros_) nextKeyframeMicros_ += kMicrosPerSecond;
  }
  send(encoder, pictureStream_, converted_.get());
}

void VideoRecorder::encodeSound(const Item& item) {
  const AVFrame* frame = item.frame.get();
  AVCodecContext* encoder = soundEncoder_.get();
  if (!soundPts_) {
    // The first sound of the recording: placed where it was captured.
    std::int64_t end = (item.capturedMicros - startMicros_) * encoder->sample_rate / kMicrosPerSecond;
    // The capture time is taken as the block's end: 500000 µs at 48000 Hz is sample 24000, less
    // 960 samples gives 23040. Sound reaching back before the start is placed at 0. Later blocks
    // follow by sample count, not by their own capture times.
    soundPts_ = std::max<std::int64_t>(0, end - frame->nb_samples);
  }
  // Made from the first sound, whose format, rate and channels are not known earlier, and then
  // kept for the whole recording.
  if (!resampler_) {
    AVChannelLayout in{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0) {
      av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
    } else {
      check(av_channel_layout_copy(&in, &frame->ch_layout), "Out of memory for the recording");
    }
    SwrContext* resampler = nullptr;
    int result = swr_alloc_set_opts2(&resampler, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate, &in,
                                     AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    // Given to the handle before the checks, so a failure still frees it.
    resampler_.reset(resampler);
    check(result, "The sound cannot be converted");
    check(swr_init(resampler_.get()), "The sound cannot be converted");
  }
  // An upper limit that includes samples the resampler held back; made below is the true count.
  const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
  FrameHandle converted = newFrame();
  converted->format = encoder->sample_fmt;
  // A frame buffer cannot be allocated for zero samples.
  converted->nb_samples = std::max(room, 1);
  check(av_channel_layout_copy(&converted->ch_layout, &encoder->ch_layout), "Out of memory for the recording");
  check(av_frame_get_buffer(converted.get(), 0), "Out of memory for the recording");
  const int made = swr_convert(resampler_.get(), converted->data, room,
                               const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
  check(made, "The sound cannot be converted");
  check(av_audio_fifo_write(fifo_->fifo, reinterpret_cast<void**>(converted->data), made), "Out of memory for the recording");
  drainSound(false);
}

// Cuts the fifo into blocks of the encoder's size. With blocks of 1024 and 2500 samples waiting,
// two go out and 452 stay for the next sound; with all set they go out as a last, shorter block.
void VideoRecorder::drainSound(bool all) {
  AVCodecContext* encoder = soundEncoder_.get();
  // A frame_size of 0 means the encoder takes blocks of differing sizes.
  const int block = encoder->frame_size > 0 ? encoder->frame_size : 1024;
  while (av_audio_fifo_size(fifo_->fifo) >= block || (all && av_audio_fifo_size(fifo_->fifo) > 0)) {
    const int count = std::min(block, av_audio_fifo_size(fifo_->fifo));
    // Each block gets a new buffer, since the encoder may still refer to the last one.
    av_frame_unref(soundBlock_.get());
    soundBlock_->format = encoder->sample_fmt;
    soundBlock_->sample_rate = encoder->sample_rate;
    soundBlock_->nb_samples = count;
    check(av_channel_layout_copy(&soundBlock_->ch_layout, &encoder->ch_layout), "Out of memory for the recording");
    check(av_frame_get_buffer(soundBlock_.get(), 0), "Out of memory for the recording");
    check(av_audio_fifo_read(fifo_->fifo, reinterpret_cast<void**>(soundBlock_->data), count), "The sound was lost");
    soundBlock_->pts = soundPts_.value_or(0);
    soundPts_ = soundBlock_->pts + count;
    send(encoder, soundStream_, soundBlock_.get());
  }
}

// One frame may yield no packet, one or several, so packets are read until the encoder has none
// ready. EAGAIN means it wants another frame, EOF that it is empty after the null frame.
void VideoRecorder::send(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame) {
  check(avcodec_send_frame(encoder, frame), "The recording could not be encoded");
  for (;;) {
    int result = avcodec_receive_packet(encoder, packet_.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    check(result, "The recording could not be encoded");
    // With a stream time base of 1/16000, a picture at 1500 ms becomes 24000.
    av_packet_rescale_ts(packet_.get(), encoder->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    // Holds packets back until both streams can be written in time order. It takes over the
    // packet's data and leaves packet_ blank for the next round.
    check(av_interleaved_write_frame(output_, packet_.get()), "The recording could not be written");
  }
}

// The file is closed first, because freeing the context does not close it. The streams belong to
// the context and go with it, so pictureStream_ and soundStream_ must not be used afterwards. A
// null output_ makes further calls do nothing.
void VideoRecorder::close() {
  if (!output_) return;
  if (output_->pb) avio_closep(&output_->pb);
  avformat_free_context(output_);
  output_ = nullptr;
}

}  // namespace kelvo::camera
