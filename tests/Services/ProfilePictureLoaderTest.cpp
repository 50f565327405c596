#include "Services/ProfilePictureLoader.h"
#include "PictureSamples.h"
#include "TestBackend.h"

#include <QImage>
#include <QNetworkReply>
#include <QTest>
#include <gtest/gtest.h>

namespace {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(QByteArray& bytes, int at, quint32 value)
{
    for (int index = 0; index < 4; ++index)
        bytes[at + index] = char((value >> (8 * (3 - index))) & 0xff);
}

// A well-formed PNG whose header claims a huge picture: the decoder must refuse it before
// allocating.
QByteArray pngClaiming(quint32 side)
{
    QByteArray bytes = pngPicture(QSize(1, 1));
    putBigEndian(bytes, 16, side);
    putBigEndian(bytes, 20, side);
    // The header chunk's checksum covers its type and data, bytes 12 to 28.
    putBigEndian(bytes, 29, crc32(bytes.mid(12, 17)));
    return bytes;
}

TestBackend::Fault answering(const QByteArray& body)
{
    TestBackend::Fault fault;
    fault.body = body;
    return fault;
}

class ProfilePictureLoaderTest : public ::testing::Test {
protected:
    QString address(const QString& path) const { return backend.projectURL() + path; }

    // Loads through the test backend's transport and waits for the outcome.
    std::optional<QImage> load(const QString& text)
    {
        std::optional<QImage> result;
        loader.load(text, [&](const QImage& image) { result = image; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
            return std::nullopt;
        return result;
    }

    TestBackend backend;
    ProfilePictureLoader loader{backend.transport()};
};

TEST(ProfilePictureAddress, OnlyHttpsWithAHostIsFetched)
{
    EXPECT_FALSE(ProfilePictureLoader::acceptedAddress(QStringLiteral("https://lh3.example.com/a/pic=s96")).isEmpty());
    for (const char* refused :
        {"http://example.com/pic.png", "file:///etc/passwd", "/home/ada/pic.png", "", "not a url", "https:///pic.png",
            "https://user:secret@example.com/pic.png", "ftp://example.com/pic.png", "data:image/png;base64,AAAA"})
        EXPECT_TRUE(ProfilePictureLoader::acceptedAddress(QString::fromLatin1(refused)).isEmpty()) << refused;
}

TEST(ProfilePictureDecode, RefusesWhatIsNotABoundedRasterImage)
{
    EXPECT_FALSE(ProfilePictureLoader::decode(pngPicture(QSize(48, 32))).isNull());
    EXPECT_TRUE(ProfilePictureLoader::decode(pngClaiming(100000)).isNull());
    EXPECT_TRUE(
        ProfilePictureLoader::decode("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>").isNull());
    EXPECT_TRUE(ProfilePictureLoader::decode("not an image").isNull());
}

TEST(ProfilePictureDecode, KeepsALargePictureSmall)
{
    const QImage image = ProfilePictureLoader::decode(pngPicture(QSize(1200, 600)));
    EXPECT_EQ(image.size(), QSize(ProfilePictureLoader::keptSide, ProfilePictureLoader::keptSide / 2));
}

TEST_F(ProfilePictureLoaderTest, AnHttpsPictureIsLoaded)
{
    backend.failNext(QStringLiteral("/avatar.png"), answering(pngPicture(QSize(96, 96))));

    const auto image = load(address(QStringLiteral("/avatar.png")));

    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(96, 96));
    ASSERT_EQ(backend.requests().size(), 1);
    EXPECT_TRUE(backend.requests().first().header("Cookie").isNull());
}

TEST_F(ProfilePictureLoaderTest, ACleartextAddressIsNeverRequested)
{
    const QString cleartext
        = address(QStringLiteral("/avatar.png")).replace(QStringLiteral("https:"), QStringLiteral("http:"));

    const auto image = load(cleartext);

    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isNull());
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(ProfilePictureLoaderTest, AReplyOverTheSizeLimitGivesNoPicture)
{
    QByteArray huge = pngPicture(QSize(8, 8));
    huge.append(QByteArray(ProfilePictureLoader::maximumBytes, 'x'));
    backend.failNext(QStringLiteral("/avatar.png"), answering(huge));

    const auto image = load(address(QStringLiteral("/avatar.png")));

    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isNull());
}

TEST_F(ProfilePictureLoaderTest, ARefusedAddressReplacedAtOnceLetsTheNewPictureArrive)
{
    backend.failNext(QStringLiteral("/avatar.png"), answering(pngPicture(QSize(96, 96))));
    int refusedCompletions = 0;
    loader.load(QStringLiteral("not a url"), [&](const QImage&) { ++refusedCompletions; });

    const auto image = load(address(QStringLiteral("/avatar.png")));

    ASSERT_TRUE(image);
    EXPECT_FALSE(image->isNull());
    EXPECT_EQ(refusedCompletions, 0);
}

TEST_F(ProfilePictureLoaderTest, ARedirectIsNotFollowed)
{
    backend.failNext(QStringLiteral("/avatar.png"), TestBackend::Fault::redirect());

    const auto image = load(address(QStringLiteral("/avatar.png")));

    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isNull());
    EXPECT_EQ(backend.requests().size(), 1);
}

} // namespace
