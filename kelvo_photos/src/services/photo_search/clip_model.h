// The image-text embedding model of photo search: a picture encoder and a
// text encoder run through the inference service, and the tokenizer of the
// text encoder. The model files are copied from the application's assets
// into the models folder of application support when missing or of another
// length, then loaded once for the whole run. Used on the application
// thread; inference runs on the service's threads.
#pragma once

#include "services/photo_search/clip_tokenizer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvo {

class OnnxSession;

// One model file: its name and its expected length in bytes.
struct ClipModelFile {
  QString name;
  std::int64_t size = 0;
};

// Which files the model uses and where they come from and go. An empty
// folder stands for the standard one, found when the model loads.
struct ClipModelFiles {
  ClipModelFile vision;
  ClipModelFile text;
  ClipModelFile tokenizer;
  QString assetsFolder;  // standard: the engine's assets, "packages/kelvo_photos/assets/models"
  QString modelsFolder;  // standard: application support, "models"

  // The files the application ships with.
  static ClipModelFiles standard();
};

class ClipModel : public QObject {
  Q_OBJECT
 public:
  // Values of the picture encoder's input: three 256 x 256 planes, red first.
  static constexpr int kSide = 256;
  static constexpr int kPixelValues = 3 * kSide * kSide;
  // The longest short side a picture is decoded at.
  static constexpr int kDecodeSide = 320;

  // The process-wide model on the standard files.
  static ClipModel& instance();
  explicit ClipModel(ClipModelFiles files);
  ~ClipModel() override;

  // Completes with true once both encoders and the tokenizer are loaded.
  // Callers while a load runs share it; after a failure the next call tries
  // again, keeping what had loaded.
  QCoro::Task<bool> ensure();
  // The unit vector of a picture's encoder input; none while not loaded.
  QCoro::Task<std::optional<std::vector<float>>> embedPicture(std::vector<float> pixels);
  // The unit vector of a text; none while not loaded.
  QCoro::Task<std::optional<std::vector<float>>> embedWords(QString text);

  // The encoder input of encoded picture bytes, decoded with its short side
  // at most 320; none when they cannot be decoded. Safe on any thread.
  static std::optional<std::vector<float>> pixelsOf(const QByteArray& bytes);
  // The centred 256 x 256 square of tightly packed RGBA rows, the short side
  // scaled to 256 with bilinear sampling.
  static std::vector<float> squarePixels(const std::uint8_t* rgba, int width, int height);

  // Why the last load failed ("Photo search could not be set up: ..."), or
  // none after a successful one.
  std::optional<QString> problem() const { return problem_; }
  bool loaded() const;

 signals:
  // At the end of every load that found something missing.
  void changed();

 private:
  struct Load;
  QCoro::Task<void> load(std::shared_ptr<Load> state);
  QCoro::Task<void> loadSteps();

  ClipModelFiles files_;
  std::shared_ptr<OnnxSession> visionSession_;
  std::shared_ptr<OnnxSession> textSession_;
  std::unique_ptr<ClipTokenizer> tokenizer_;
  std::optional<QString> problem_;
  std::shared_ptr<Load> loading_;
};

}  // namespace kelvo
