#include "Utilities/BackendConfiguration.h"
#include "TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using AccessError = BackendConfiguration::AccessError;

BackendConfiguration withAddress(const QString& address)
{
    return BackendConfiguration{address, QStringLiteral("sb_publishable_abc"), true, true};
}

BackendConfiguration withKey(const QString& key)
{
    return BackendConfiguration{QStringLiteral("https://project.example.com"), key, true, true};
}

QByteArray plist(const QByteArray& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>"
        + entries + "</dict></plist>\n";
}

const QByteArray addressAndKey = "<key>projectURL</key><string>https://project.example.com/</string>"
                                 "<key>publishableKey</key><string>sb_publishable_abc</string>";

std::optional<AccessError> syncRefusal(const std::optional<BackendConfiguration>& configuration)
{
    try {
        BackendConfiguration::requireLibrarySync(configuration);
    } catch (const AccessError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(BackendConfiguration, AcceptsTheBareHttpsAddressOfAHostWithOrWithoutOneSlash)
{
    for (const char* address :
        {"https://project.example.com", "https://project.example.com/", "https://127.0.0.1:8443"})
        EXPECT_TRUE(withAddress(QString::fromLatin1(address)).isValid()) << address;
}

TEST(BackendConfiguration, RefusesAddressesThatCarryMoreThanAHost)
{
    for (const char* address : {"https://project.example.com/rest", "http://project.example.com",
             "HTTPS://project.example.com", "https://user@project.example.com",
             "https://user:secret@project.example.com", "https://@project.example.com", "https://:@project.example.com",
             "https://project.example.com?", "https://project.example.com/?a=b", "https://project.example.com#",
             "https:///path", "https://", "project.example.com", "https://project example.com", ""})
        EXPECT_FALSE(withAddress(QString::fromLatin1(address)).isValid()) << address;
}

TEST(BackendConfiguration, NeedsAPublishableKeyWithSomethingAfterItsPrefixAndNoWhiteSpace)
{
    EXPECT_TRUE(withKey(QStringLiteral("sb_publishable_x")).isValid());
    for (const char* key :
        {"sb_publishable_", "sb_secret_abc", "sb_publishable_a b", "sb_publishable_abc\n", "", "SB_PUBLISHABLE_abc"})
        EXPECT_FALSE(withKey(QString::fromLatin1(key)).isValid()) << key;
    EXPECT_FALSE(withKey(QStringLiteral("sb_publishable_a\u00A0b")).isValid());
}

TEST(BackendConfiguration, LibrarySyncNeedsAValidConfigurationWithBothSwitchesOn)
{
    BackendConfiguration configuration = withAddress(QStringLiteral("https://project.example.com"));
    EXPECT_EQ(syncRefusal(configuration), std::nullopt);
    configuration.syncEnabled = false;
    EXPECT_EQ(syncRefusal(configuration), AccessError::syncPaused);
    configuration.cloudEnabled = false;
    EXPECT_EQ(syncRefusal(configuration), AccessError::disabled);
    EXPECT_EQ(syncRefusal(std::nullopt), AccessError::notConfigured);
    // An invalid configuration is refused as missing, whatever its switches say.
    EXPECT_EQ(syncRefusal(withAddress(QStringLiteral("http://project.example.com"))), AccessError::notConfigured);
    EXPECT_TRUE(AccessError(AccessError::syncPaused).errorDescription().endsWith(QLatin1String("this computer.")));
}

TEST(BackendConfiguration, SwitchesThatAreNotGivenAreOff)
{
    const std::optional<BackendConfiguration> configuration
        = BackendConfiguration::fromPropertyList(plist(addressAndKey));
    ASSERT_TRUE(configuration);
    EXPECT_TRUE(configuration->isValid());
    EXPECT_FALSE(configuration->cloudEnabled);
    EXPECT_FALSE(configuration->syncEnabled);
    EXPECT_EQ(syncRefusal(configuration), AccessError::disabled);
}

TEST(BackendConfiguration, ReadsBothSwitchesAndIgnoresOtherKeys)
{
    const std::optional<BackendConfiguration> configuration = BackendConfiguration::fromPropertyList(plist(addressAndKey
        + "<key>cloudEnabled</key><true/><key>syncEnabled</key><false/>"
          "<key>notes</key><dict><key>projectURL</key><integer>3</integer></dict><key>count</key><integer>2</"
          "integer>"));
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->projectURL, QStringLiteral("https://project.example.com/"));
    EXPECT_EQ(configuration->publishableKey, QStringLiteral("sb_publishable_abc"));
    EXPECT_TRUE(configuration->cloudEnabled);
    EXPECT_FALSE(configuration->syncEnabled);
}

TEST(BackendConfiguration, AKnownKeyOfTheWrongTypeOrAMissingAddressOrKeyDecodesToNothing)
{
    const QList<QByteArray> broken = {
        plist(addressAndKey + "<key>cloudEnabled</key><string>true</string>"),
        plist(addressAndKey + "<key>syncEnabled</key><integer>1</integer>"),
        plist("<key>projectURL</key><string>https://project.example.com</string>"),
        plist("<key>publishableKey</key><string>sb_publishable_abc</string>"),
        plist("<key>projectURL</key><true/><key>publishableKey</key><string>sb_publishable_abc</string>"),
        plist(addressAndKey + "<key>cloudEnabled</key><true/><key>cloudEnabled</key><false/>"),
        plist(addressAndKey).replace("</plist>", ""),
        "<plist><array/></plist>",
        "not a property list",
    };
    for (const QByteArray& bytes : broken)
        EXPECT_FALSE(BackendConfiguration::fromPropertyList(bytes)) << bytes.toStdString();
}

TEST(BackendConfiguration, TheFirstFileFoundDecidesAndAnInvalidOneLeavesTheCloudOff)
{
    TempDir dir;
    const QStringList paths
        = {dir.file(QStringLiteral("beside/Backend.plist")), dir.file(QStringLiteral("Backend.plist"))};
    EXPECT_FALSE(BackendConfiguration::load(paths));

    dir.write(QStringLiteral("Backend.plist"), plist(addressAndKey + "<key>cloudEnabled</key><true/>"));
    const std::optional<BackendConfiguration> installed = BackendConfiguration::load(paths);
    ASSERT_TRUE(installed);
    EXPECT_TRUE(installed->cloudEnabled);

    QDir(dir.path()).mkdir(QStringLiteral("beside"));
    dir.write(QStringLiteral("beside/Backend.plist"), plist(addressAndKey).replace("https:", "http:"));
    EXPECT_FALSE(BackendConfiguration::load(paths));
}

TEST(BackendConfiguration, TheAddressWithoutSlashesIsWhatKeysTheStoredSignIn)
{
    EXPECT_EQ(withAddress(QStringLiteral("https://project.example.com//")).trimmedProjectURL(),
        QStringLiteral("https://project.example.com"));
    EXPECT_EQ(withAddress(QStringLiteral("https://project.example.com")).trimmedProjectURL(),
        QStringLiteral("https://project.example.com"));
}

} // namespace
