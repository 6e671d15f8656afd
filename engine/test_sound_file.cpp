/*
 * Each call to Write tries the own folders again from the first and falls back to one temporary
 * file, which is kept open and rewritten by later calls.
 */
#include "engine/test_sound_file.h"

#include <QDir>
#include <QStandardPaths>
#include <utility>

#include "engine/engine_facade.h"
#include "platform/paths.h"
#include "platform/resource_ids.h"
#include "platform/resources.h"

TestSoundFile::TestSoundFile(QStringList ownFolders, QString sharedFolder)
    : ownFolders_(std::move(ownFolders)), sharedFolder_(std::move(sharedFolder)) {}

TestSoundFile::TestSoundFile()
    : TestSoundFile({platform::ReplaceFileName(platform::ExecutablePath(), QString()),
                     QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)},
                    QDir::tempPath()) {}

QString TestSoundFile::Write() {
  for (const QString& folder : ownFolders_) {
    // QDir takes an empty path as the working directory, so without this test.wav would land
    // there.
    if (folder.isEmpty()) continue;
    QString path = QDir(folder).filePath(QStringLiteral("test.wav"));
    if (CQVEngineObject::ExtractWaveResource(res::IDR_TEST_SOUND, path)) return path;
  }
  QByteArray sound = platform::LoadResource("WAVE", res::IDR_TEST_SOUND);
  if (sound.isEmpty() || sharedFolder_.isEmpty()) return QString();
  if (!shared_) {
    shared_ = std::make_unique<QTemporaryFile>(QDir(sharedFolder_).filePath(QStringLiteral("test-XXXXXX.wav")));
    if (!shared_->open()) {
      // Dropping the unopened file lets the next call try a new one.
      shared_.reset();
      return QString();
    }
  }
  // An earlier call leaves the position at the old end, and writing there after the truncation
  // would put a gap before the sound. The file stays open, so only the flush makes buffered bytes
  // visible to a player opening it by name.
  bool written = shared_->seek(0) && shared_->resize(0) && shared_->write(sound) == sound.size() && shared_->flush();
  return written ? shared_->fileName() : QString();
}
