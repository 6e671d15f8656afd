// The file the speaker test plays: the program's test sound as "test.wav" in the first of the
// program's own folders that takes it (beside the executable, then the user's private runtime
// folder). Only when none does, a file of its own in the shared temporary folder: created anew under a
// name nobody could have set up beforehand (a fixed name there may already be another user's link, and
// writing through it would overwrite whatever it points at), and removed with this object.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>

class TestSoundFile {
 public:
  // The folders the program keeps for itself and the temporary folder everyone shares.
  TestSoundFile(QStringList ownFolders, QString sharedFolder);
  // The folders this program uses.
  TestSoundFile();

  // Writes the sound again; its path, or empty when no folder takes it.
  QString Write();

 private:
  QStringList ownFolders_;
  QString sharedFolder_;
  std::unique_ptr<QTemporaryFile> shared_;
};
