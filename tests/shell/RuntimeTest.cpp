// Runs the real runtime: compiled publications, the player, damaged data and
// the single-instance hand-over between two processes.
#include "Compiler.h"
#include "media/WavFile.h"
#include "support/TempDir.h"
#include "system/PathMap.h"
#include "system/Registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <fstream>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Code is -1 when the process did not exit normally, for example when Play had to kill it after
// the timeout.
struct TRun {
    int Code = -1;
    QString Out;
    QString Err;
};

// Runs the program on the offscreen platform so no display is needed. QV_SNAPSHOT_DIR is set only
// when a directory is given, and the tests read one picture per page from there, named like
// "001-Red.png". A process still running at the timeout is killed and waited for, so it never
// outlives the test.
TRun Play(const std::string& program, const QStringList& args, const std::string& snapshots = {},
          int timeoutMs = 30000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!snapshots.empty())
        env.insert("QV_SNAPSHOT_DIR", QString::fromStdString(snapshots));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(program), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    // Both streams are read after the process has ended, so they hold its whole output.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Builds a store whose RUNTIME.PUB entry describes two pages of 320x200. The entry's text differs
// only in the final Exit action, which ends the run of the ordinary copy on reaching its second
// page.
TStoreWriter TwoPages(bool singleInstance = false) {
    TStoreHeader header;
    header.SingleInstance = singleInstance;
    TStoreWriter writer(header);
    // Windows colour values: 255 is red, 65280 green. The first page moves on
    // by itself; a single-instance copy stays on its last page.
    writer.Add("RUNTIME.PUB", 1,
               std::string("TITLE=Two pages\r\nSCREENWIDTH=320\r\nSCREENHEIGHT=200\r\n"
                           "NEWPAGE=Red\r\nPAGECOLOR=255\r\nPGENTERACTION=GotoNextPage\r\n"
                           "NEWPAGE=Green\r\nPAGECOLOR=65280\r\n") +
                   (singleInstance ? "" : "PGENTERACTION=Exit \"\" \"\"\r\n"));
    return writer;
}

} // namespace

// Passing QUARVEL_PATH puts the runtime in front of the store, so the result is a publication that
// starts by itself. Snapshots are numbered in page order.
TEST(Runtime, PlaysItsOwnAppendedPublication) {
    qvtest::TTempDir tmp;
    WritePublication(TwoPages(), QUARVEL_PATH, tmp / "pub");
    TRun run = Play(tmp / "pub", {}, tmp / "shots");
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    QImage red(QString::fromStdString(tmp / "shots/001-Red.png"));
    QImage green(QString::fromStdString(tmp / "shots/002-Green.png"));
    ASSERT_EQ(red.size(), QSize(320, 200));
    // Pixels near opposite corners show that the page colour fills the page: 255 gives pure red
    // and 65280 pure green.
    EXPECT_EQ(red.pixelColor(2, 198), QColor(255, 0, 0));
    EXPECT_EQ(green.pixelColor(317, 2), QColor(0, 255, 0));
}

TEST(Runtime, PlayerPlaysADataFileAndRefusesNonPublications) {
    qvtest::TTempDir tmp;
    // An empty runtime path writes the store alone, as a data file that the player opens with
    // "/R".
    WritePublication(TwoPages(), "", tmp / "pub.qvp");
    TRun run = Play(QUARVEL_PATH, {"/R", QString::fromStdString(tmp / "pub.qvp")}, tmp / "shots");
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(tmp / "shots/002-Green.png")));

    // No arguments and a missing file both end with code 1 and both messages on stderr.
    for (const QStringList& args : {QStringList{}, QStringList{"/R", "/no/such/file.qvp"}}) {
        TRun bad = Play(QUARVEL_PATH, args, tmp / "none");
        EXPECT_EQ(bad.Code, 1);
        EXPECT_TRUE(
            bad.Err.contains("Quarvel 5 Player: This is not an application! Try another exe file."))
            << bad.Err.toStdString();
        EXPECT_TRUE(bad.Err.contains(
            "Unable to access resource data.\n\nDisk read error! File may be damaged."))
            << bad.Err.toStdString();
    }
    // The snapshot directory is never created, so no page was rendered.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(tmp / "none")));
}

// Sound and JavaScript live in modules the runtime carries and opens at
// first use: a page that needs both reaches the next page only if each
// module opened and did its work.
TEST(Runtime, OpensItsMediaAndScriptModulesWhenFirstUsed) {
    // The tone is written first because the page's MCI command opens it by path. MakeToneWav's 100
    // matches the length the page later compares against.
    qvtest::TTempDir tmp;
    {
        std::ofstream wave(tmp / "tone.wav", std::ios::binary);
        wave << MakeToneWav(440, 100);
    }
    TStoreWriter writer;
    // Call sets Total to 3 doubled by double.js, and MCI reports the tone's length. Only "6/100"
    // leads to the next page; anything else exits on the first page, so the snapshot of "Both"
    // proves each module worked.
    writer.Add("RUNTIME.PUB", 1,
               "SCREENWIDTH=40\r\nSCREENHEIGHT=30\r\nNEWPAGE=Start\r\n"
               "PGENTERACTION=Call \"double.js\" \"[Total]\" \"3\"\xB6"
               "MCICommand \"open " +
                   HostToWindowsPath(tmp / "tone.wav") +
                   " alias w\"\xB6"
                   "MCICommand \"status w length\"\xB6"
                   "If \"[Total]/[MCIResponse]\" \"=\" \"6/100\"\xB6"
                   "GotoNextPage\xB6"
                   "Else\xB6"
                   "Exit \"\" \"\"\xB6"
                   "EndIf\r\n"
                   "NEWPAGE=Both\r\nPGENTERACTION=Exit \"\" \"\"\r\n");
    writer.Add("double.js", 2,
               "{Quarvel Function}\r\nLanguage=JScript\r\nParam=[Out]|Variable\r\n"
               "Param=%N%|Number\r\n{End}\r\n"
               "Publication.qvSetVar(\"[Out]\", %N% * 2);\r\n");
    // The path is converted because the page hands it to an MCI command in Windows form.
    WritePublication(writer, QUARVEL_PATH, tmp / "pub");
    TRun run = Play(tmp / "pub", {}, tmp / "shots");
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    // Any stderr text containing "cannot" fails the test, which catches a module that could not be
    // opened.
    EXPECT_FALSE(run.Err.contains("cannot")) << run.Err.toStdString();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(tmp / "shots/002-Both.png")))
        << run.Err.toStdString();
}

// Appends a tail to a copy of the runtime and ends it with four bytes holding the size the file
// had before the tail, in native byte order. The text after the fixed bytes is not a valid
// compressed stream. The runtime therefore finds appended data but cannot read it, and must report
// a read error rather than "not an application".
TEST(Runtime, DamagedAppendedDataIsReported) {
    qvtest::TTempDir tmp;
    QFile::copy(QUARVEL_PATH, QString::fromStdString(tmp / "pub"));
    QFile file(QString::fromStdString(tmp / "pub"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    const qint64 base = file.size();
    QByteArray tail(213, '\0');
    tail += QByteArray("\x40\0\0\0\x78\x9C", 6) + QByteArray("garbage, not deflate");
    const quint32 t = static_cast<quint32>(base);
    tail += QByteArray(reinterpret_cast<const char*>(&t), 4);
    file.write(tail);
    file.close();
    // Owner execute permission is added so the copy can be started.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);

    TRun run = Play(tmp / "pub", {}, tmp / "shots");
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(
        "Unable to access resource data.\n\nDisk read error! File may be damaged."))
        << run.Err.toStdString();
    EXPECT_FALSE(run.Err.contains("not an application"));
}

// The first copy runs without a snapshot directory and stays on its last page, holding the single
// instance for the whole test.
TEST(Runtime, ASecondCopyOfASingleInstancePublicationHandsOverAndEnds) {
    qvtest::TTempDir tmp;
    WritePublication(TwoPages(true), QUARVEL_PATH, tmp / "solo");
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    first.setProcessEnvironment(env);
    first.start(QString::fromStdString(tmp / "solo"), {});
    ASSERT_TRUE(first.waitForStarted());

    // The second copy would render its pages if it played; it must hand over instead.
    TRun second;
    QElapsedTimer clock;
    clock.start();
    // The first copy may not own the instance yet when a second one starts, and such a second copy
    // plays and leaves "001-Red.png". The comma expression deletes that file and then checks the
    // clock, so the loop retries for up to 10 seconds. It ends at the first second run that
    // rendered nothing.
    do {
        QThread::msleep(100);
        second = Play(tmp / "solo", {"a", "b"}, tmp / "shots");
    } while (QFile::exists(QString::fromStdString(tmp / "shots/001-Red.png")) &&
             (QFile::remove(QString::fromStdString(tmp / "shots/001-Red.png")),
              clock.elapsed() < 10000));
    EXPECT_EQ(second.Code, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(tmp / "shots/001-Red.png")));
    // The hand-over leaves the first copy running.
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}

// The first publication's page runs "next.pkg", written as a package data file beside it.
TEST(Runtime, ChainsToAPackageAndEndsQuietlyWithoutItsStartPassword) {
    qvtest::TTempDir tmp;
    TStoreWriter first;
    first.Add("RUNTIME.PUB", 1,
              "SCREENWIDTH=40\r\nSCREENHEIGHT=30\r\nNEWPAGE=First\r\n"
              "PGENTERACTION=RunQuarvel \"next.pkg\" \"\"\r\n");
    WritePublication(first, QUARVEL_PATH, tmp / "pub");
    TStoreHeader header;
    header.IsPackage = true;
    TStoreWriter package(header);
    package.Add("RUNTIME.PUB", 1,
                "SCREENWIDTH=40\r\nSCREENHEIGHT=30\r\nNEWPAGE=Packed\r\nPAGECOLOR=65280\r\n"
                "PGENTERACTION=Exit \"\" \"\"\r\n");
    WritePublication(package, "", tmp / "next.pkg");
    TRun run = Play(tmp / "pub", {}, tmp / "shots");
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    // The package's page is numbered 002 because numbering continues after the first publication's
    // page.
    QImage packed(QString::fromStdString(tmp / "shots/002-Packed.png"));
    EXPECT_EQ(packed.pixelColor(20, 15), QColor(0, 255, 0));

    // Nobody can answer the password here: the publication does not start,
    // and that is no failure of the program.
    TStoreWriter locked;
    locked.Add("RUNTIME.PUB", 1, "STARTPASSWORD=secret\r\nNEWPAGE=Inside\r\n");
    WritePublication(locked, QUARVEL_PATH, tmp / "locked");
    TRun refused = Play(tmp / "locked", {}, tmp / "locked-shots");
    EXPECT_EQ(refused.Code, 0) << refused.Err.toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(tmp / "locked-shots")));
    // Exit code 0 and no snapshot directory: the locked publication ends without rendering, and
    // the password text never reaches stderr.
    EXPECT_FALSE(refused.Err.contains("secret"));
}

// Registry writes reach the disk shortly after they are made, not only when
// the program ends: a publication killed while it runs keeps them.
TEST(Runtime, RegistryWritesAreSavedWhileThePublicationRuns) {
    // The only page writes one value and has no Exit action, so the process keeps running until
    // the test kills it.
    qvtest::TTempDir tmp;
    TStoreWriter writer;
    writer.Add("RUNTIME.PUB", 1,
               "SCREENWIDTH=40\r\nSCREENHEIGHT=30\r\nNEWPAGE=Only\r\n"
               "PGENTERACTION=RegistryWrite \"HKEY_CURRENT_USER\" \"Software\\Test\\Greeting\" "
               "\"saved early\"\r\n");
    WritePublication(writer, QUARVEL_PATH, tmp / "pub");
    // A TRegistry on the same directory as QUARVEL_REGISTRY_DIR gives the hive file the runtime
    // writes.
    const std::string hive = TRegistry(tmp / "reg").HivePath(TRegRoot::CurrentUser);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUARVEL_REGISTRY_DIR", QString::fromStdString(tmp / "reg"));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(tmp / "pub"), {});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    QByteArray saved;
    // Polls the hive every 50 ms for up to 10 seconds. The file may not exist yet, so a failed
    // open just waits for the next round.
    while (clock.elapsed() < 10000 && !saved.contains("saved early")) {
        QThread::msleep(50);
        QFile file(QString::fromStdString(hive));
        if (file.open(QIODevice::ReadOnly))
            saved = file.readAll();
    }
    // The process must still be running here, which proves the value reached the disk before the
    // program ended.
    EXPECT_EQ(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished();
    EXPECT_TRUE(saved.contains("saved early")) << saved.toStdString();
}
