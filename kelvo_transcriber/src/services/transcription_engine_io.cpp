/*
 * Loads the whisper library at run time, checks and converts WAV data for it, and runs
 * recognitions. The first use opens the library and looks up its functions, and the outcome, good
 * or bad, is kept for the rest of the run. A recognition then passes through three layers: the
 * shared function table, a model context shared by all requests for that model, and a state of its
 * own that holds its results. Results are copied into Qt strings before that state is freed. The
 * table and the contexts are each guarded by a mutex, since calls may come from several threads.
 */
#include "services/transcription_engine_io.h"

#include "debug_log.h"
#include "wav_layout.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QtEndian>

#include <whisper.h>

#if !defined(Q_OS_WIN)
#include <dlfcn.h>
#endif

#include <cstdio>
#include <map>
#include <memory>

namespace kelvo {
namespace {

constexpr const char* kArea = "whisper";

// The initial values describe a file that could not be understood, so layoutOf() can return the
// struct untouched on any failure. A dataStart of -1 means no sample data was found.
struct SpeechWav {
  bool formatOk = false;
  qsizetype dataStart = -1;
  qsizetype dataLength = 0;
};

// Where the samples lie in a WAV file held in `bytes` (the WAV chunk walk
// every reader shares), and whether they are what the recogniser takes:
// 16-bit integer PCM, mono, at 16 kHz.
SpeechWav layoutOf(const QByteArray& bytes) {
  SpeechWav speech;
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return speech;
  WavLayout layout;
  try {
    layout = readWavLayout(buffer);
  } catch (const std::runtime_error&) {
    return speech;
  }
  if (!layout.hasData) return speech;
  speech.formatOk = layout.format == 1 && layout.channels == 1 && layout.rate == 16000 && layout.bits == 16;
  speech.dataStart = qsizetype(layout.dataOffset);
  speech.dataLength = qsizetype(layout.dataLength);
  return speech;
}

}  // namespace

bool isPcm16kMonoWav(const QByteArray& head) {
  // Only the layout is judged; no sample is decoded.
  const SpeechWav layout = layoutOf(head);
  return layout.formatOk && layout.dataStart >= 0;
}

std::optional<std::vector<float>> pcm16kMonoSamples(const QByteArray& bytes) {
  const SpeechWav layout = layoutOf(bytes);
  if (!layout.formatOk || layout.dataStart < 0) return std::nullopt;
  // Each sample takes two bytes and a trailing odd byte is ignored: 5 bytes of data give 2
  // samples.
  const qsizetype count = layout.dataLength / 2;
  std::vector<float> samples(static_cast<std::size_t>(count));
  const char* data = bytes.constData() + layout.dataStart;
  for (qsizetype i = 0; i < count; ++i) {
    // Maps the 16-bit range onto -1 up to just under 1: -32768 becomes -1.0 and 16384 becomes 0.5.
    // Reading through qFromLittleEndian gives the same result on any host and needs no alignment.
    samples[std::size_t(i)] = float(qFromLittleEndian<std::int16_t>(data + 2 * i)) / 32768.0F;
  }
  return samples;
}

namespace {

// The library is opened by our own code, not through Qt, so the search for
// a bare name follows the run path of the program or library we are in.
class SharedLibrary {
 public:
  bool open(const QString& path) {
#if defined(Q_OS_WIN)
    library_.setFileName(path);
    if (library_.load()) return true;
    error_ = library_.errorString();
    return false;
#else
    // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, instead of in
    // the middle of a recognition. RTLD_LOCAL keeps the library's symbols from serving other
    // libraries' lookups.
    handle_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) return true;
    // dlerror() clears its message when read, so it is called once and the pointer kept.
    const char* why = dlerror();
    error_ = QString::fromLocal8Bit(why != nullptr ? why : "it could not be opened");
    return false;
#endif
  }
  void* resolve(const char* name) {
#if defined(Q_OS_WIN)
    return reinterpret_cast<void*>(library_.resolve(name));
#else
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
#endif
  }
  const QString& error() const { return error_; }

 private:
#if defined(Q_OS_WIN)
  QLibrary library_;
#else
  void* handle_ = nullptr;
#endif
  QString error_;
};

}  // namespace

// The function pointers take their types from whisper.h through decltype, which does not evaluate
// its operand, so the program needs the header but no link to the library. The pointers may be
// called only while failure is empty.
struct WhisperLibrary::Symbols {
  SharedLibrary library;
  // Empty after a successful load, otherwise the reason; this is what callers test, not the
  // individual pointers.
  QString failure;
  decltype(&whisper_context_default_params) contextDefaultParams = nullptr;
  decltype(&whisper_init_from_file_with_params) initFromFile = nullptr;
  decltype(&whisper_init_state) initState = nullptr;
  decltype(&whisper_free_state) freeState = nullptr;
  decltype(&whisper_full_default_params) fullDefaultParams = nullptr;
  decltype(&whisper_full_with_state) fullWithState = nullptr;
  decltype(&whisper_full_n_segments_from_state) segmentCount = nullptr;
  decltype(&whisper_full_get_segment_t0_from_state) segmentStart = nullptr;
  decltype(&whisper_full_get_segment_t1_from_state) segmentEnd = nullptr;
  decltype(&whisper_full_get_segment_text_from_state) segmentText = nullptr;
  decltype(&whisper_full_get_segment_speaker_turn_next_from_state) speakerTurnNext = nullptr;
  decltype(&whisper_full_lang_id_from_state) languageId = nullptr;
  decltype(&whisper_lang_str) languageCode = nullptr;
  decltype(&whisper_lang_id) languageIdOf = nullptr;
  decltype(&whisper_log_set) logSet = nullptr;

  // Guards contexts, both the lookup and the insertion.
  QMutex contextsLock;
  std::map<QString, whisper_context*> contexts;  // kept for the run: the model stays loaded

  template <class F>
  bool resolve(F& target, const char* name) {
    target = reinterpret_cast<F>(library.resolve(name));
    // The name goes into failure so that a library lacking one function can be told from one that
    // would not open.
    if (target == nullptr) failure = QStringLiteral("%1 is missing from the whisper library").arg(QLatin1String(name));
    return target != nullptr;
  }

  bool load() {
#if defined(Q_OS_WIN)
    const QString file = QStringLiteral("whisper.dll");
#else
    const QString file = QStringLiteral("libwhisper.so.1");
#endif
    // Beside the host program first (the bundle), then on the search path.
    QStringList tried;
    bool opened = false;
    for (const QString& place : {QCoreApplication::applicationDirPath() + QLatin1Char('/') + file, file}) {
      opened = library.open(place);
      if (opened) break;
      // Each failed place leaves its own message, so if both fail the reason names both attempts.
      tried << library.error();
    }
    if (!opened) {
      failure = tried.join(QStringLiteral("; "));
      return false;
    }
    // The chain stops at the first function not found, so failure names that one and the pointers
    // after it stay null.
    return resolve(contextDefaultParams, "whisper_context_default_params") &&
           resolve(initFromFile, "whisper_init_from_file_with_params") &&
           resolve(initState, "whisper_init_state") && resolve(freeState, "whisper_free_state") &&
           resolve(fullDefaultParams, "whisper_full_default_params") &&
           resolve(fullWithState, "whisper_full_with_state") &&
           resolve(segmentCount, "whisper_full_n_segments_from_state") &&
           resolve(segmentStart, "whisper_full_get_segment_t0_from_state") &&
           resolve(segmentEnd, "whisper_full_get_segment_t1_from_state") &&
           resolve(segmentText, "whisper_full_get_segment_text_from_state") &&
           resolve(speakerTurnNext, "whisper_full_get_segment_speaker_turn_next_from_state") &&
           resolve(languageId, "whisper_full_lang_id_from_state") && resolve(languageCode, "whisper_lang_str") &&
           resolve(languageIdOf, "whisper_lang_id") && resolve(logSet, "whisper_log_set");
  }
};

namespace {

// The library's own chatter stays out of the debug log; its errors go in.
void logCallback(ggml_log_level level, const char* text, void*) {
  if (level == GGML_LOG_LEVEL_ERROR && text != nullptr) std::fputs(text, stderr);
}

void progressCallback(whisper_context*, whisper_state*, int progress, void* userData) {
  // userData is the address of the request's onProgress, set in recognise(). The call arrives
  // while the recognition is still running, so the request is alive.
  const auto* listener = static_cast<const std::function<void(int)>*>(userData);
  if (listener != nullptr && *listener) (*listener)(progress);
}

}  // namespace

WhisperLibrary& WhisperLibrary::instance() {
  static auto* library = new WhisperLibrary();  // lives for the whole run
  return *library;
}

WhisperLibrary::Symbols* WhisperLibrary::symbols() {
  static QMutex lock;
  static Symbols* loaded = nullptr;
  static bool tried = false;
  QMutexLocker hold(&lock);
  // One attempt is made per run. A failed table is kept and returned as well, so the result is
  // never null, callers have to look at failure, and a library installed later is not noticed
  // until a restart.
  if (!tried) {
    tried = true;
    auto* symbols = new Symbols();  // kept for the run, like the library it holds
    // Only a complete load guarantees that logSet is not null.
    if (symbols->load()) symbols->logSet(&logCallback, nullptr);
    loaded = symbols;
  }
  return loaded;
}

QString WhisperLibrary::problem() {
  // The first call may be the one that loads the library, so it can take longer than later ones.
  Symbols* s = symbols();
  return s->failure;
}

void* WhisperLibrary::context(const QString& model) {
  Symbols* s = symbols();
  // The lock is held while the model loads, so two threads asking for the same model load it once
  // and the second finds it in the map. A request for another model waits as well.
  QMutexLocker hold(&s->contextsLock);
  const auto found = s->contexts.find(model);
  if (found != s->contexts.end()) return found->second;
  whisper_context_params params = s->contextDefaultParams();
  params.use_gpu = false;
  whisper_context* context = s->initFromFile(model.toLocal8Bit().constData(), params);
  // A failed load is not remembered, so the next request for that model tries again.
  if (context != nullptr) s->contexts.emplace(model, context);
  return context;
}

std::optional<WhisperAnswer> WhisperLibrary::recognise(const WhisperRequest& request) {
  Symbols* s = symbols();
  // This has to come first: after a failed load the function pointers used below may be null.
  if (!s->failure.isEmpty()) {
    debugLog(kArea, s->failure);
    return std::nullopt;
  }
  auto* context = static_cast<whisper_context*>(this->context(request.model));
  if (context == nullptr) {
    debugLog(kArea, QStringLiteral("could not load the model ") + request.model);
    return std::nullopt;
  }
  // params.language will point into this array, so it must live until the recognition returns.
  const QByteArray language = request.language.toUtf8();
  // "auto" is not a language in the library's table and would be refused by the lookup, so it is
  // let past.
  if (language != "auto" && s->languageIdOf(language.constData()) < 0) {
    debugLog(kArea, QStringLiteral("no such language: ") + request.language);
    return std::nullopt;
  }
  // The context holds the model and is shared, while the state holds the results of one run. A
  // state for each request keeps recognitions with the same model apart, and the unique_ptr frees
  // it on every return path.
  std::unique_ptr<whisper_state, decltype(s->freeState)> state(s->initState(context), s->freeState);
  if (!state) {
    debugLog(kArea, QStringLiteral("could not make a recognition state"));
    return std::nullopt;
  }

  whisper_full_params params = s->fullDefaultParams(WHISPER_SAMPLING_GREEDY);
  params.n_threads = request.threads;
  params.language = language.constData();  // "auto" detects it
  // Set to true, this would make the library stop after detecting the language, without any text.
  params.detect_language = false;
  params.translate = false;
  params.no_timestamps = request.noTimestamps;
  params.token_timestamps = false;
  params.split_on_word = false;
  // Earlier text may guide the decoding of what follows. As the state is new, that text can only
  // come from this same recording.
  params.no_context = false;
  params.suppress_nst = true;
  params.initial_prompt = nullptr;
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  // The temperature fallback stays as the defaults set it (on).
  if (request.onProgress) {
    params.progress_callback = &progressCallback;
    // The library takes a plain void pointer, so the const is cast away here and put back in
    // progressCallback(). The function object belongs to the request, which outlives the blocking
    // call below.
    params.progress_callback_user_data = const_cast<std::function<void(int)>*>(&request.onProgress);
  }

  const int result = s->fullWithState(context, state.get(), params, request.samples.data(),
                                      int(request.samples.size()));
  if (result != 0) {
    debugLog(kArea, QStringLiteral("recognition failed with %1").arg(result));
    return std::nullopt;
  }
  WhisperAnswer answer;
  const int count = s->segmentCount(state.get());
  for (int i = 0; i < count; ++i) {
    WhisperSegment segment;
    segment.fromTs = s->segmentStart(state.get(), i);
    segment.toTs = s->segmentEnd(state.get(), i);
    const char* text = s->segmentText(state.get(), i);
    // The text belongs to the state, which is freed on return, so it is copied here; a null
    // pointer becomes an empty text.
    segment.text = QString::fromUtf8(text != nullptr ? text : "");
    segment.speakerTurnNext = s->speakerTurnNext(state.get(), i);
    // The joined text has to be extended before the segment is moved into the list, as the move
    // may leave its text empty.
    answer.text += segment.text;
    answer.segments.push_back(std::move(segment));
  }
  // With "auto" this is the language that was detected. An id the library does not know gives
  // null, which becomes an empty code.
  const char* code = s->languageCode(s->languageId(state.get()));
  answer.language = QString::fromUtf8(code != nullptr ? code : "");
  return answer;
}

}  // namespace kelvo
