// Every input that ever crashed or misled the reader, and the fuzzer's corpus, read on
// every run of the suite: a regression fails here without a fuzzer at hand.
//
// fuzz-corpus/ holds the inputs as the fuzz harness takes them (the first byte picks the
// file name's extension); refused/ holds files the reader once took as whole photographs.

#include "Fixtures.h"
#include "imaging/ImageReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace bildsiegel::imaging {
namespace {

using namespace testing;

std::vector<std::string> FilesIn(const char* folder) {
    std::vector<std::string> names;
    const QDir dir(DataPath(QString::fromLatin1(folder)));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// What the harness checks: no crash, pixels exactly when the result says so, and a
// reason with every refusal.
void ExpectConsistent(const LoadedImage& loaded) {
    EXPECT_EQ(loaded.result.ok, !loaded.image.isNull()) << loaded.result.message.toStdString();
    if (!loaded.result.ok) {
        EXPECT_FALSE(loaded.result.message.isEmpty());
    }
}

class FuzzCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzCorpusTest, ReadsOrRefusesWithAReason) {
    static const char* const kExtensions[] = {"jpg", "png", "tif", "webp", "bmp", "gif", "JPG", "bin"};
    const QByteArray input = ReadBytes(DataPath(QStringLiteral("fuzz-corpus/") + QString::fromStdString(GetParam())));
    ASSERT_FALSE(input.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.") +
                                      QLatin1String(kExtensions[static_cast<unsigned char>(input[0]) % 8]));
    WriteBytes(path, input.mid(1));
    ExpectConsistent(ReadImage(path));
    ExpectConsistent(ReadThumbnail(path, QSize(64, 64)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzCorpusTest, ::testing::ValuesIn(FilesIn("fuzz-corpus")), TestName);

class RefusedFileTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedFileTest, IsRefusedAsDamaged) {
    const QString path = DataPath(QStringLiteral("refused/") + QString::fromStdString(GetParam()));
    const LoadedImage loaded = ReadImage(path);
    EXPECT_FALSE(loaded.result);
    EXPECT_TRUE(loaded.image.isNull());
    EXPECT_TRUE(loaded.result.message.contains(QFileInfo(path).fileName())) << loaded.result.message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Regressions, RefusedFileTest, ::testing::ValuesIn(FilesIn("refused")), TestName);

}  // namespace
}  // namespace bildsiegel::imaging
