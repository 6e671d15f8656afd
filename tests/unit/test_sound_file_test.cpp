/*
 * Checks where TestSoundFile writes its WAV, with temporary directories standing in for the
 * candidate folders. Its own folders are tried in order, and the shared one is used only when none
 * of them takes the file.
 */
#include "engine/test_sound_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// An unopenable file reads as empty, so the RIFF checks fail on it.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TestSoundFileTest, TheSoundGoesToTheFirstOwnFolderThatTakesIt) {
  QTemporaryDir blocked, own, shared;
  // A folder where "test.wav" cannot be written: the next one is tried.
  ASSERT_TRUE(QDir(blocked.path()).mkdir(u"test.wav"_qs));
  // The empty path must be passed over just like the blocked folder.
  TestSoundFile sound({QString(), blocked.path(), own.path()}, shared.path());
  QString path = sound.Write();
  EXPECT_EQ(path, QDir(own.path()).filePath(u"test.wav"_qs));
  EXPECT_TRUE(Contents(path).startsWith("RIFF"));
  EXPECT_TRUE(QDir(shared.path()).isEmpty());
}

TEST(TestSoundFileTest, InTheSharedFolderAFileOfItsOwnIsMadeAndALinkLaidThereIsNotFollowed) {
  QTemporaryDir blocked, shared, elsewhere;
  ASSERT_TRUE(QDir(blocked.path()).mkdir(u"test.wav"_qs));
  QString victim = QDir(elsewhere.path()).filePath(u"victim"_qs);
  {
    // Leaving this block closes the file, which flushes the text before it is compared below.
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("another user's file");
  }
  // Another local user's link under the name a fixed path would take.
  ASSERT_TRUE(QFile::link(victim, QDir(shared.path()).filePath(u"test.wav"_qs)));
  QString path;
  {
    // The inner scope destroys sound before the final checks, because its destructor is what
    // removes the file; path is declared outside to outlive it.
    TestSoundFile sound({blocked.path()}, shared.path());
    path = sound.Write();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(shared.path()));
    EXPECT_FALSE(path.endsWith(u"/test.wav"_qs));
    EXPECT_TRUE(Contents(path).startsWith("RIFF"));
    QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup;
    // One group or other bit left in the mask makes this fail.
    EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions()) << "only its user reads it";
    EXPECT_EQ(sound.Write(), path) << "each test rewrites the same file";
    EXPECT_TRUE(Contents(path).startsWith("RIFF"));
  }
  // Unchanged text shows that the write did not go through the link.
  EXPECT_EQ(Contents(victim), "another user's file");
  EXPECT_FALSE(QFile::exists(path)) << "removed when the speakers close";
}

}  // namespace
