// The Internet check against real servers on 127.0.0.1: an HTTP and a gopher
// server in threads of this process, an FTP server (pyftpdlib) and an HTTPS
// server as child processes. The session's ports point at them, and it trusts
// the HTTPS server's certificate (which names localhost only); the proxy of the
// environment is off, so nothing leaves the machine. Host names used:
// 127.0.0.1, localhost (a second server name for the same servers) and names
// under ".invalid", which the client turns away without a lookup.
//
// What the server answers decides (one table of answers and outcomes); which
// request each check needs is the one-connection rule's, so a search gives
// the same findings and lines whether its requests go one at a time or side
// by side, and asks each distinct one once.

#include "core/search/internet_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/search_pass.h"
#include "platform/host_path.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/python_servers.h"
#include "tests/support/recording_panel.h"
#include "tests/support/temp_folder.h"

namespace quillorn {
namespace {

namespace fs = std::filesystem;
using test_support::DeafPort;
using test_support::FtpTestServer;
using test_support::GopherTestServer;
using test_support::HangUpServer;
using test_support::HttpsTestServer;
using test_support::HttpTestServer;
using test_support::RecordingPanel;
using test_support::RefusingPort;
using test_support::TempFolder;

// The FTP server's files, and the server, started once per test program on
// first use.
struct FtpSite {
  TempFolder root{"quillorn-internet"};
  FtpTestServer server;

  FtpSite() : server(prepare(root)) {}

  static const fs::path& prepare(const TempFolder& folder) {
    folder.write("present.txt", "hello\r\n");
    folder.write("empty.txt", "");
    folder.write("sub/inner.txt", "inner\r\n");
    folder.write("name with space.txt", "spaced\r\n");
    folder.write("why?.txt", "asked\r\n");
    folder.write("large.bin", std::string(1 << 20, 'x'));
    return folder.path();
  }
};

FtpSite& ftpSite() {
  static FtpSite site;
  return site;
}

// The HTTPS server, started once per test program on first use.
HttpsTestServer& httpsServer() {
  static HttpsTestServer server;
  return server;
}

// "{http}", "{https}", "{ftp}" and "{gopher}" in `pattern` replaced by the port numbers.
std::string withPorts(std::string_view pattern, const platform::InternetPorts& ports) {
  std::string text(pattern);
  const auto replace = [&text](std::string_view key, std::uint16_t port) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
      text.replace(at, key.size(), std::to_string(port));
    }
  };
  replace("{http}", ports.http);
  replace("{https}", ports.https);
  replace("{ftp}", ports.ftp);
  replace("{gopher}", ports.gopher);
  return text;
}

class InternetCheckTest : public ::testing::Test {
 protected:
  // Every service goes to a server of this test; FTP to a refusing port unless
  // the test asks for the FTP server.
  platform::InternetClientOptions options() const {
    platform::InternetClientOptions result;
    result.ports.http = http.port();
    result.ports.ftp = ftpPort;
    result.ports.gopher = gopher.port();
    result.ports.https = httpsPort;
    result.environmentProxy = false;
    result.trustedCertificates = HttpsTestServer::certificate().string();
    result.retryDelay = std::chrono::milliseconds(100);
    return result;
  }

  // options() with a request time-out of an hour: a test that waits on a
  // server that never answers ends only by the stop it tests, and a check that
  // waited for the time-out instead would run into the test's time limit.
  platform::InternetClientOptions patientOptions() const {
    platform::InternetClientOptions result = options();
    result.requestTimeout = std::chrono::hours(1);
    return result;
  }

  // An open session on this test's servers.
  InternetSession openSession() const {
    InternetSession session(options());
    EXPECT_TRUE(session.open());
    return session;
  }

  bool check(InternetSession& session, std::string_view pattern) {
    return session.checkInternetUrl(panel, withPorts(pattern, options().ports));
  }

  void useFtpServer() {
    FtpSite& site = ftpSite();
    ASSERT_TRUE(site.server.running()) << site.server.failure();
    ftpPort = site.server.port();
  }

  void useHttpsServer() {
    ASSERT_TRUE(httpsServer().running()) << httpsServer().failure();
    httpsPort = httpsServer().port();
  }

  HttpTestServer http;
  GopherTestServer gopher;
  RefusingPort refusing;
  std::uint16_t ftpPort = refusing.port();
  std::uint16_t httpsPort = refusing.port();
  RecordingPanel panel;
};

// With the FTP and HTTPS servers (each started once per test program).
class InternetCheckFtpTest : public InternetCheckTest {
 protected:
  void SetUp() override {
    useFtpServer();
    useHttpsServer();
  }
};

// ---- Reachability, one URL on a fresh session ----

struct ReachabilityRow {
  const char* name;
  const char* url;  // "{http}" and the like stand for the test servers' ports
  bool reachable;
  const char* lastServer;
};

void PrintTo(const ReachabilityRow& row, std::ostream* out) { *out << row.name; }

class ReachabilityTest : public InternetCheckFtpTest, public ::testing::WithParamInterface<ReachabilityRow> {};

TEST_P(ReachabilityTest, OneUrl) {
  const ReachabilityRow& row = GetParam();
  InternetSession session = openSession();

  EXPECT_EQ(check(session, row.url), row.reachable);
  EXPECT_EQ(session.lastServerName(), withPorts(row.lastServer, options().ports));
  EXPECT_EQ(panel.lines, std::vector<std::string>{std::string(kCheckingUrlLine)});
}

// clang-format off
const ReachabilityRow kReachabilityRows[] = {
    // HTTP: any answer but 404 and 410 counts; the body is never waited for.
    {"HttpOk", "http://127.0.0.1/ok", true, "127.0.0.1"},
    {"HttpNotFoundPage", "http://127.0.0.1/missing", false, "127.0.0.1"},
    {"HttpServerErrorPage", "http://127.0.0.1/broken", true, "127.0.0.1"},
    {"HttpAnswerWithoutBody", "http://127.0.0.1/empty", true, "127.0.0.1"},
    {"HttpNoContent", "http://127.0.0.1/no-content", true, "127.0.0.1"},
    {"HttpInterimAnswerThenFinal", "http://127.0.0.1/continue", true, "127.0.0.1"},
    {"HttpChunkedBody", "http://127.0.0.1/chunked", true, "127.0.0.1"},
    {"HttpBodyThatNeverComes", "http://127.0.0.1/stall", true, "127.0.0.1"},
    {"HttpHangUpWithoutAnswer", "http://127.0.0.1/hangup", false, "127.0.0.1"},
    {"HttpServerOnly", "http://127.0.0.1", true, "127.0.0.1"},
    {"HttpSchemeInCapitals", "HTTP://127.0.0.1/ok", true, "127.0.0.1"},
    {"HttpServerByName", "http://localhost/ok", true, "localhost"},
    {"HttpUnresolvableHost", "http://nohost.invalid/ok", false, "nohost.invalid"},
    {"HttpEmptyServerPart", "http:///ok", false, ""},
    // A port and a user written in the server part are used as such.
    {"HttpUserInServerPart", "http://ann:secret@127.0.0.1/ok", true, "ann:secret@127.0.0.1"},
    {"HttpEmptyPortIsTheDefault", "http://127.0.0.1:/ok", true, "127.0.0.1:"},
    {"HttpPortZero", "http://127.0.0.1:0/ok", false, "127.0.0.1:0"},
    {"HttpPortTooLarge", "http://127.0.0.1:65536/ok", false, "127.0.0.1:65536"},
    {"HttpPortNotANumber", "http://127.0.0.1:8o/ok", false, "127.0.0.1:8o"},
    {"HttpTwoPorts", "http://127.0.0.1:1:2/ok", false, "127.0.0.1:1:2"},
    {"HttpIpv6WithoutClosingBracket", "http://[::1/ok", false, "[::1"},
    // HTTPS: an answer over TLS from a server whose certificate verifies.
    {"HttpsOk", "https://localhost/ok", true, "localhost"},
    {"HttpsNotFoundPage", "HTTPS://localhost/missing", false, "localhost"},
    {"HttpsNameNotInCertificate", "https://127.0.0.1/ok", false, "127.0.0.1"},
    {"HttpToTlsServer", "http://localhost:{https}/ok", false, "localhost:{https}"},
    // FTP: the file opens for reading.
    {"FtpFile", "ftp://127.0.0.1/present.txt", true, "127.0.0.1"},
    {"FtpEmptyFile", "ftp://127.0.0.1/empty.txt", true, "127.0.0.1"},
    {"FtpMissingFile", "ftp://127.0.0.1/missing.txt", false, "127.0.0.1"},
    {"FtpFileInFolder", "ftp://127.0.0.1/sub/inner.txt", true, "127.0.0.1"},
    {"FtpMissingFileInFolder", "ftp://127.0.0.1/sub/missing.txt", false, "127.0.0.1"},
    {"FtpFolder", "ftp://127.0.0.1/sub", false, "127.0.0.1"},
    {"FtpFolderWithSlash", "ftp://127.0.0.1/sub/", false, "127.0.0.1"},
    {"FtpServerOnly", "ftp://127.0.0.1", false, "127.0.0.1"},
    {"FtpLargeFile", "ftp://127.0.0.1/large.bin", true, "127.0.0.1"},
    {"FtpNameWithSpace", "ftp://127.0.0.1/name with space.txt", true, "127.0.0.1"},
    {"FtpNameWithQuestionMark", "ftp://127.0.0.1/why?.txt", true, "127.0.0.1"},
    {"FtpNamedAnonymousUser", "ftp://anonymous@127.0.0.1/present.txt", true, "anonymous@127.0.0.1"},
    {"FtpUnknownUser", "ftp://ann@127.0.0.1/present.txt", false, "ann@127.0.0.1"},
    {"FtpUnresolvableHost", "ftp://nohost.invalid/present.txt", false, "nohost.invalid"},
    // Gopher: any reply but an error item.
    {"GopherItem", "gopher://127.0.0.1/0/hello", true, "127.0.0.1"},
    {"GopherErrorItem", "gopher://127.0.0.1/0/missing", false, "127.0.0.1"},
    {"GopherNoReply", "gopher://127.0.0.1/0/silent", false, "127.0.0.1"},
    {"GopherSchemeInMixedCase", "Gopher://127.0.0.1/0/hello", true, "127.0.0.1"},
    {"GopherUnresolvableHost", "gopher://nohost.invalid/0/hello", false, "nohost.invalid"},
    // Other schemes are never tried.
    {"MailtoNotChecked", "mailto:ann@nohost.invalid", false, ""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, ReachabilityTest, ::testing::ValuesIn(kReachabilityRows),
                         [](const ::testing::TestParamInfo<ReachabilityRow>& info) { return info.param.name; });

TEST_F(InternetCheckFtpTest, PortInServerPartIsUsedInPlaceOfTheSchemes) {
  const std::uint16_t ftp = ftpPort;
  const std::uint16_t https = httpsPort;
  platform::InternetClientOptions elsewhere = options();
  elsewhere.ports = {refusing.port(), refusing.port(), refusing.port(), refusing.port()};
  InternetSession session(elsewhere);
  ASSERT_TRUE(session.open());

  const auto at = [](std::string_view scheme, std::string_view host, std::uint16_t port, std::string_view object) {
    return std::string(scheme) + "://" + std::string(host) + ":" + std::to_string(port) + "/" + std::string(object);
  };
  EXPECT_TRUE(session.checkInternetUrl(panel, at("http", "127.0.0.1", http.port(), "ok")));
  EXPECT_TRUE(session.checkInternetUrl(panel, at("https", "localhost", https, "ok")));
  EXPECT_TRUE(session.checkInternetUrl(panel, at("ftp", "127.0.0.1", ftp, "present.txt")));
  EXPECT_TRUE(session.checkInternetUrl(panel, at("gopher", "localhost", gopher.port(), "0/hello")));
  EXPECT_FALSE(session.checkInternetUrl(panel, "http://127.0.0.1/ok"));
}

TEST_F(InternetCheckFtpTest, CertificateOfNoTrustedAuthorityIsNotReachable) {
  platform::InternetClientOptions systemTrust = options();
  systemTrust.trustedCertificates.clear();
  InternetSession session(systemTrust);
  ASSERT_TRUE(session.open());
  EXPECT_FALSE(check(session, "https://localhost/ok"));
}

// ---- What the servers are sent ----

struct HttpTargetRow {
  const char* name;
  const char* url;
  const char* target;  // the request target the server must see
};

void PrintTo(const HttpTargetRow& row, std::ostream* out) { *out << row.name; }

class HttpTargetTest : public InternetCheckTest, public ::testing::WithParamInterface<HttpTargetRow> {};

TEST_P(HttpTargetTest, GetOfTheObjectWithTheAgent) {
  InternetSession session = openSession();
  check(session, GetParam().url);

  const std::vector<HttpTestServer::Request> requests = http.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, GetParam().target);
  EXPECT_EQ(requests[0].userAgent, "Microsoft Internet Explorer");
}

const HttpTargetRow kHttpTargetRows[] = {
    {"ObjectWithQuery", "http://127.0.0.1/a/b.htm?q=1&r=2", "/a/b.htm?q=1&r=2"},
    {"ServerOnly", "http://127.0.0.1", "/"},
    {"SlashOnly", "http://127.0.0.1/", "/"},
    {"DotSegmentsAsWritten", "http://127.0.0.1/a/../b.htm", "/a/../b.htm"},
    {"SpaceEscaped", "http://127.0.0.1/a b.htm", "/a%20b.htm"},
    {"EscapesKept", "http://127.0.0.1/a%20b.htm", "/a%20b.htm"},
    {"EightBitByteEscaped", "http://127.0.0.1/caf\xE9.htm", "/caf%E9.htm"},
};

INSTANTIATE_TEST_SUITE_P(Rows, HttpTargetTest, ::testing::ValuesIn(kHttpTargetRows),
                         [](const ::testing::TestParamInfo<HttpTargetRow>& info) { return info.param.name; });

TEST_F(InternetCheckTest, GopherSelectorIsTheObjectAfterItsType) {
  InternetSession session = openSession();
  EXPECT_TRUE(check(session, "gopher://127.0.0.1/0/hello"));
  EXPECT_FALSE(check(session, "gopher://127.0.0.1/1"));
  EXPECT_EQ(gopher.selectors(), (std::vector<std::string>{"/hello", ""}));
}

// ---- The status line ----

TEST_F(InternetCheckTest, WithoutHandleNothingIsReachableAndNothingIsSent) {
  InternetSession session(options());

  EXPECT_FALSE(check(session, "http://127.0.0.1/ok"));
  EXPECT_FALSE(check(session, "gopher://localhost/0/hello"));

  EXPECT_EQ(panel.lines, std::vector<std::string>(2, std::string(kCheckingUrlLine)));
  EXPECT_EQ(session.connectionsMade(), 0u);
  EXPECT_EQ(http.connectionsAccepted(), 0u);
  EXPECT_EQ(gopher.connectionsAccepted(), 0u);
  // The name is remembered all the same.
  EXPECT_EQ(session.lastServerName(), "localhost");
}

TEST_F(InternetCheckTest, LineIsWrittenBeforeTheServerIsContacted) {
  InternetSession session = openSession();
  std::vector<std::size_t> acceptedAtLine;
  panel.onLine = [&] { acceptedAtLine.push_back(http.connectionsAccepted()); };

  EXPECT_TRUE(check(session, "http://127.0.0.1/ok"));

  EXPECT_EQ(acceptedAtLine, std::vector<std::size_t>{0});
  EXPECT_EQ(http.connectionsAccepted(), 1u);
}

TEST_F(InternetCheckTest, EveryCheckWritesItsLine) {
  InternetSession session = openSession();
  check(session, "http://127.0.0.1/ok");
  check(session, "http://127.0.0.1/ok");
  check(session, "gopher://127.0.0.1/0/missing");
  check(session, "news:comp.lang.c++");
  EXPECT_EQ(panel.lines, std::vector<std::string>(4, std::string(kCheckingUrlLine)));
}

// ---- One connection, to the last server named ----

TEST_F(InternetCheckTest, TwoUrlsOnOneServerShareOneConnection) {
  InternetSession session = openSession();
  EXPECT_TRUE(check(session, "http://127.0.0.1/empty"));
  EXPECT_TRUE(check(session, "http://127.0.0.1/no-content"));

  EXPECT_EQ(session.connectionsMade(), 1u);
  EXPECT_EQ(http.requests().size(), 2u);
  // Nothing was left unread, so the server's keep-alive connection served both.
  EXPECT_EQ(http.connectionsAccepted(), 1u);
}

TEST_F(InternetCheckTest, ServerNamesCompareIgnoringCase) {
  InternetSession session = openSession();
  EXPECT_TRUE(check(session, "http://localhost/empty"));
  EXPECT_TRUE(check(session, "http://LocalHost/ok"));

  EXPECT_EQ(session.connectionsMade(), 1u);
  EXPECT_EQ(session.lastServerName(), "localhost");
}

TEST_F(InternetCheckTest, AnotherServerInBetweenMeansANewConnection) {
  InternetSession session = openSession();
  EXPECT_TRUE(check(session, "http://127.0.0.1/empty"));
  EXPECT_TRUE(check(session, "http://localhost/empty"));
  EXPECT_EQ(session.connectionsMade(), 2u);
  EXPECT_EQ(session.lastServerName(), "localhost");

  EXPECT_TRUE(check(session, "http://127.0.0.1/empty"));
  EXPECT_EQ(session.connectionsMade(), 3u);
  EXPECT_EQ(session.lastServerName(), "127.0.0.1");
}

TEST_F(InternetCheckFtpTest, HttpAndHttpsShareTheConnectionOfTheirServer) {
  InternetSession session = openSession();
  EXPECT_TRUE(check(session, "http://localhost/ok"));
  EXPECT_TRUE(check(session, "https://localhost/ok"));
  EXPECT_TRUE(check(session, "HTTP://localhost/empty"));
  EXPECT_EQ(session.connectionsMade(), 1u);
  // FTP is another service: not on this connection.
  EXPECT_FALSE(check(session, "ftp://localhost/present.txt"));
  EXPECT_EQ(session.connectionsMade(), 1u);
}

TEST_F(InternetCheckTest, FailedHttpRequestKeepsTheConnection) {
  InternetSession session = openSession();
  EXPECT_FALSE(check(session, "http://127.0.0.1/hangup"));
  EXPECT_TRUE(check(session, "http://127.0.0.1/ok"));
  EXPECT_EQ(session.connectionsMade(), 1u);
}

struct SchemeChangeRow {
  const char* name;
  const char* first;   // reachable, and makes the connection
  const char* second;  // same server, other scheme: not reachable
};

void PrintTo(const SchemeChangeRow& row, std::ostream* out) { *out << row.name; }

class SchemeChangeTest : public InternetCheckFtpTest, public ::testing::WithParamInterface<SchemeChangeRow> {};

TEST_P(SchemeChangeTest, SameServerOtherSchemeFailsOnTheOldConnection) {
  InternetSession session = openSession();
  ASSERT_TRUE(check(session, GetParam().first));
  const std::size_t httpAccepted = http.connectionsAccepted();
  const std::size_t gopherAccepted = gopher.connectionsAccepted();

  EXPECT_FALSE(check(session, GetParam().second));

  EXPECT_EQ(session.connectionsMade(), 1u);
  // The failing open sent nothing anywhere.
  EXPECT_EQ(http.connectionsAccepted(), httpAccepted);
  EXPECT_EQ(gopher.connectionsAccepted(), gopherAccepted);
  // The connection still serves its own scheme.
  EXPECT_TRUE(check(session, GetParam().first));
  EXPECT_EQ(session.connectionsMade(), 1u);
}

const SchemeChangeRow kSchemeChangeRows[] = {
    {"HttpThenFtp", "http://127.0.0.1/ok", "ftp://127.0.0.1/present.txt"},
    {"HttpThenGopher", "http://127.0.0.1/ok", "gopher://127.0.0.1/0/hello"},
    {"FtpThenHttp", "ftp://127.0.0.1/present.txt", "http://127.0.0.1/ok"},
    {"FtpThenGopher", "ftp://127.0.0.1/present.txt", "gopher://127.0.0.1/0/hello"},
    {"GopherThenHttp", "gopher://127.0.0.1/0/hello", "http://127.0.0.1/ok"},
    {"GopherThenFtpNamedInCapitals", "gopher://127.0.0.1/0/hello", "FTP://127.0.0.1/present.txt"},
};

INSTANTIATE_TEST_SUITE_P(Rows, SchemeChangeTest, ::testing::ValuesIn(kSchemeChangeRows),
                         [](const ::testing::TestParamInfo<SchemeChangeRow>& info) { return info.param.name; });

TEST_F(InternetCheckFtpTest, ANewServerGetsAConnectionOfItsOwnScheme) {
  InternetSession session = openSession();
  EXPECT_TRUE(check(session, "http://127.0.0.1/ok"));
  EXPECT_TRUE(check(session, "ftp://localhost/present.txt"));
  EXPECT_TRUE(check(session, "ftp://127.0.0.1/present.txt"));
  EXPECT_TRUE(check(session, "ftp://127.0.0.1/empty.txt"));
  EXPECT_EQ(session.connectionsMade(), 3u);
}

TEST_F(InternetCheckTest, FailedFtpConnectionIsNotTriedAgainForTheSameServer) {
  // An FTP connection logs in when it is made; a server that hangs up leaves
  // no connection (after the one try again that a reset gets), and the next
  // URL on it fails without contacting it.
  HangUpServer hangUp;
  platform::InternetClientOptions withHangUp = options();
  withHangUp.ports.ftp = hangUp.port();
  InternetSession session(withHangUp);
  ASSERT_TRUE(session.open());

  EXPECT_FALSE(session.checkInternetUrl(panel, "ftp://127.0.0.1/present.txt"));
  const std::size_t loginTries = hangUp.connectionsAccepted();
  EXPECT_FALSE(session.checkInternetUrl(panel, "ftp://127.0.0.1/empty.txt"));
  EXPECT_EQ(session.connectionsMade(), 1u);
  EXPECT_EQ(hangUp.connectionsAccepted(), loginTries);
  EXPECT_LE(loginTries, 2u);

  EXPECT_FALSE(session.checkInternetUrl(panel, "ftp://localhost/present.txt"));
  EXPECT_EQ(session.connectionsMade(), 2u);
  EXPECT_EQ(hangUp.connectionsAccepted(), 2 * loginTries);
}

TEST_F(InternetCheckTest, RefusedPortIsNotReachable) {
  platform::InternetClientOptions refused = options();
  refused.ports = {refusing.port(), refusing.port(), refusing.port()};
  InternetSession session(refused);
  ASSERT_TRUE(session.open());

  EXPECT_FALSE(session.checkInternetUrl(panel, "http://127.0.0.1/ok"));
  EXPECT_FALSE(session.checkInternetUrl(panel, "ftp://localhost/present.txt"));
  EXPECT_FALSE(session.checkInternetUrl(panel, "gopher://127.0.0.1/0/hello"));
  EXPECT_EQ(session.connectionsMade(), 3u);
}

struct ServerNameLengthRow {
  const char* name;
  std::size_t length;
  std::size_t connections;  // after two URLs naming the same server
};

void PrintTo(const ServerNameLengthRow& row, std::ostream* out) { *out << row.name; }

class ServerNameLengthTest : public InternetCheckTest, public ::testing::WithParamInterface<ServerNameLengthRow> {};

TEST_P(ServerNameLengthTest, LongNamesAreRememberedCut) {
  // Names this long cannot be resolved, so nothing is sent for them.
  InternetSession session = openSession();
  const std::string url = "http://" + std::string(GetParam().length, 'a') + "/x.htm";

  EXPECT_FALSE(session.checkInternetUrl(panel, url));
  EXPECT_FALSE(session.checkInternetUrl(panel, url));

  EXPECT_EQ(session.lastServerName().size(), std::min(GetParam().length, kMaxServerNameLength));
  EXPECT_EQ(session.connectionsMade(), GetParam().connections);
}

const ServerNameLengthRow kServerNameLengthRows[] = {
    {"BelowLimit", kMaxServerNameLength - 1, 1},
    {"AtLimit", kMaxServerNameLength, 1},
    {"AboveLimit", kMaxServerNameLength + 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Rows, ServerNameLengthTest, ::testing::ValuesIn(kServerNameLengthRows),
                         [](const ::testing::TestParamInfo<ServerNameLengthRow>& info) { return info.param.name; });

// ---- Opening and closing ----

TEST_F(InternetCheckTest, CloseEndsConnectionAndNameUntilOpenedAgain) {
  InternetSession session = openSession();
  EXPECT_TRUE(session.isOpen());
  EXPECT_TRUE(check(session, "http://127.0.0.1/ok"));

  session.close();
  EXPECT_FALSE(session.isOpen());
  EXPECT_TRUE(session.lastServerName().empty());
  EXPECT_FALSE(check(session, "http://127.0.0.1/ok"));
  EXPECT_EQ(http.requests().size(), 1u);

  ASSERT_TRUE(session.open());
  EXPECT_TRUE(check(session, "http://127.0.0.1/ok"));
  EXPECT_EQ(session.handlesOpened(), 2u);
  EXPECT_EQ(session.connectionsMade(), 2u);
}

// ---- The search opens the session only when the option asks for it ----

class InternetSearchTest : public InternetCheckTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(site.path().empty());
    site.write("index.htm",
               "<html><body>\n"
               "<a href=\"http://127.0.0.1/ok\">up</a>\n"
               "<a href=\"http://127.0.0.1/missing\">error page</a>\n"
               "<a href=\"gopher://localhost/0/missing\">gone</a>\n"
               "</body></html>\n");
    files.addSelectedFiles({platform::toPathText(site.path() / "index.htm")}, [] { return false; });
    settings.useSavedFromUrl = false;
  }

  SearchOutcome runSearch() {
    SearchContext context{settings, files, urls, savedFrom, session, panel, siteAddresses, anchors};
    return search(context).value();
  }

  static std::vector<std::string> recordedUrls(const UrlTable& table) {
    std::vector<std::string> result;
    for (const UrlEntry& entry : table.entries()) result.push_back(entry.url);
    return result;
  }

  std::size_t checkingLines() const {
    return static_cast<std::size_t>(std::count(panel.lines.begin(), panel.lines.end(), kCheckingUrlLine));
  }

  TempFolder site{"quillorn-internet"};
  Settings settings;
  FileList files;
  UrlTable urls;
  SavedFromTable savedFrom;
  quillorn::SiteAddresses siteAddresses;
  quillorn::PageAnchors anchors;
  InternetSession session{options()};
};

TEST_F(InternetSearchTest, OptionOffCreatesNoClient) {
  settings.checkInternetUrls = false;

  const SearchOutcome outcome = runSearch();

  EXPECT_EQ(outcome.end, PassEnd::Done);
  EXPECT_EQ(session.handlesOpened(), 0u);
  EXPECT_EQ(session.connectionsMade(), 0u);
  EXPECT_EQ(http.connectionsAccepted(), 0u);
  EXPECT_EQ(gopher.connectionsAccepted(), 0u);
  EXPECT_EQ(checkingLines(), 0u);
  EXPECT_EQ(recordedUrls(urls), (std::vector<std::string>{"http://127.0.0.1/ok", "http://127.0.0.1/missing",
                                                          "gopher://localhost/0/missing"}));
}

TEST_F(InternetSearchTest, OptionOnChecksEveryLinkAndEndsTheSession) {
  settings.checkInternetUrls = true;

  const SearchOutcome outcome = runSearch();

  EXPECT_EQ(outcome.end, PassEnd::Done);
  EXPECT_EQ(checkingLines(), 3u);
  EXPECT_EQ(http.requests().size(), 2u);
  EXPECT_EQ(gopher.selectors(), std::vector<std::string>{"/missing"});
  EXPECT_EQ(recordedUrls(urls), (std::vector<std::string>{"http://127.0.0.1/missing", "gopher://localhost/0/missing"}));
  EXPECT_EQ(session.handlesOpened(), 1u);
  EXPECT_EQ(session.connectionsMade(), 2u);
  EXPECT_FALSE(session.isOpen());
  EXPECT_TRUE(session.lastServerName().empty());
}

// ---- What the answer says ----

struct AnswerRow {
  const char* name;
  const char* target;  // on the HTTP server
  bool reachable;
  int status;
  platform::InternetFailure failure;
  std::size_t exchanges;  // requests the server saw
};

void PrintTo(const AnswerRow& row, std::ostream* out) { *out << row.name; }

class AnswerTest : public InternetCheckTest, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(AnswerTest, OutcomeOfOneUrl) {
  const AnswerRow& row = GetParam();
  InternetSession session = openSession();

  EXPECT_EQ(check(session, std::string("http://127.0.0.1") + row.target), row.reachable);

  ASSERT_EQ(session.checkedUrls().size(), 1u);
  const InternetOutcome& outcome = session.checkedUrls()[0].outcome;
  EXPECT_EQ(outcome.reachable, row.reachable);
  EXPECT_EQ(outcome.status, row.status);
  EXPECT_EQ(outcome.failure, row.failure);
  EXPECT_EQ(http.requests().size(), row.exchanges);
}

using F = platform::InternetFailure;
// clang-format off
const AnswerRow kAnswerRows[] = {
    {"Ok", "/ok", true, 200, F::None, 1},
    {"NotFound", "/missing", false, 404, F::NotFound, 1},
    {"Gone", "/gone", false, 410, F::Gone, 1},
    // A server that turns robots away, or is down for a while, keeps its links.
    {"Forbidden", "/forbidden", true, 403, F::None, 1},
    {"ServerError", "/broken", true, 500, F::None, 1},
    {"TooManyRequestsForLong", "/busy-long", true, 429, F::None, 1},
    // Asked again once: after the Retry-After second, after a reset.
    {"TooManyRequestsThenOk", "/busy", true, 200, F::None, 2},
    {"TooManyRequestsUntilADateThenOk", "/busy-date", true, 200, F::None, 2},
    {"ResetThenOk", "/reset-once", true, 200, F::None, 2},
    {"HangUpWithoutAnswer", "/hangup", false, 0, F::NoAnswer, 1},
    // Redirects are followed; the last answer decides.
    {"RedirectToOk", "/to-ok", true, 200, F::None, 2},
    {"RedirectFromANameWithASpace", "/moved page", true, 200, F::None, 2},
    {"RedirectToNotFound", "/to-missing", false, 404, F::NotFound, 2},
    // The hang-up comes on the connection the redirect kept, which is then
    // given its one more try on a new connection, as browsers do.
    {"RedirectToHangUp", "/redirect", false, 301, F::NoAnswer, 3},
    {"RedirectLoop", "/loop", false, 302, F::RedirectLoop, 4},
    {"TenRedirects", "/hops/10", true, 200, F::None, 11},
    {"ElevenRedirects", "/hops/11", false, 302, F::TooManyRedirects, 11},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, AnswerTest, ::testing::ValuesIn(kAnswerRows),
                         [](const ::testing::TestParamInfo<AnswerRow>& info) { return info.param.name; });

TEST_F(InternetCheckTest, ServerThatNeverAnswersCostsItsTimeOutOnce) {
  // Twelve pages of one server that never answers: the first request goes
  // out alone (nothing is known of the server yet) and runs out of time; the
  // server has answered nothing, so the other eleven end at once without
  // being sent.
  platform::InternetClientOptions quick = options();
  quick.requestTimeout = std::chrono::milliseconds(500);
  InternetSession session(quick);
  ASSERT_TRUE(session.open());
  {
    InternetSession::Prefetch prefetch(session);
    for (int i = 0; i < 12; ++i) session.checkInternetUrl(panel, "http://127.0.0.1/silent/" + std::to_string(i));
  }
  for (int i = 0; i < 12; ++i) {
    EXPECT_FALSE(session.checkInternetUrl(panel, "http://127.0.0.1/silent/" + std::to_string(i)));
  }

  EXPECT_EQ(http.requests().size(), 1u);
  EXPECT_EQ(session.exchangesSent(), 1u);
  ASSERT_EQ(session.checkedUrls().size(), 12u);
  for (const CheckedUrl& checked : session.checkedUrls()) {
    EXPECT_EQ(checked.outcome.failure, platform::InternetFailure::TimedOut) << checked.url;
  }
}

TEST_F(InternetCheckTest, StopWhileRequestsWaitEndsThemAll) {
  DeafPort deaf;
  InternetSession session(patientOptions());
  ASSERT_TRUE(session.open());
  {
    InternetSession::Prefetch prefetch(session);
    for (int i = 0; i < 10; ++i) {
      session.checkInternetUrl(panel, "http://127.0.0.1:" + std::to_string(deaf.port()) + "/p" + std::to_string(i));
    }
  }
  panel.stopFromPoll = 3;

  EXPECT_FALSE(session.checkInternetUrl(panel, "http://127.0.0.1:" + std::to_string(deaf.port()) + "/p0"));
  EXPECT_FALSE(session.checkInternetUrl(panel, "http://127.0.0.1/ok"));

  // Three polls ended the wait, not the request time-out.
  EXPECT_TRUE(session.stopped());
  EXPECT_EQ(panel.polls, 3);
  // The check after the stop wrote no line and sent nothing.
  EXPECT_EQ(panel.lines, std::vector<std::string>{std::string(kCheckingUrlLine)});
  EXPECT_EQ(http.requests().size(), 0u);
  EXPECT_TRUE(session.checkedUrls().empty());
}

// ---- A search: the same with one request at a time and with many ----

// Pages whose links exercise the rule: a connection kept for http and https,
// an ftp link after an http one on the same server (nothing sent for it), an
// ftp connection of its own, gopher, redirects, and links repeated across
// pages.
const char* const kRulePageA =
    "<a href=\"http://127.0.0.1/ok\">\n<a href=\"http://127.0.0.1/missing\">\n"
    "<a href=\"ftp://127.0.0.1/present.txt\">\n<a href=\"http://localhost/to-ok\">\n"
    "<a href=\"https://localhost/ok\">\n<a href=\"https://localhost/missing\">\n"
    "<a href=\"ftp://127.0.0.1/present.txt\">\n<a href=\"ftp://127.0.0.1/missing.txt\">\n"
    "<a href=\"gopher://localhost/0/hello\">\n<a href=\"gopher://localhost/0/missing\">\n"
    "<a href=\"http://localhost/gone\">\n<a href=\"http://127.0.0.1/forbidden\">\n";
const char* const kRulePageB =
    "<a href=\"http://localhost/gone\">\n<a href=\"ftp://localhost/present.txt\">\n"
    "<a href=\"http://nohost.invalid/ok\">\n<a href=\"ftp://127.0.0.1/sub/inner.txt\">\n"
    "<a href=\"http://127.0.0.1/ok\">\n<img src=\"http://localhost/hops/3\">\n";

class ConcurrentSearchTest : public InternetCheckFtpTest {
 protected:
  struct Result {
    std::vector<std::string> lines;
    std::vector<std::string> findings;  // file index and url
    std::vector<std::string> checked;   // url, occurrences, status and failure
    std::size_t httpRequests = 0;
    std::size_t requestsMade = 0;
  };

  // Searches `pages` with `connections` requests under way at one time.
  Result search(const std::vector<std::string>& pages, std::uint32_t connections) {
    TempFolder site{"quillorn-internet"};
    FileList files;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      site.write("p" + std::to_string(i) + ".htm", pages[i]);
      files.addSelectedFiles({platform::toPathText(site.path() / ("p" + std::to_string(i) + ".htm"))},
                             [] { return false; });
    }
    Settings settings;
    settings.useSavedFromUrl = false;
    settings.internetConnections = connections;
    UrlTable urls;
    SavedFromTable savedFrom;
    quillorn::SiteAddresses siteAddresses;
    quillorn::PageAnchors anchors;
    InternetSession session(options());
    RecordingPanel searchPanel;
    SearchContext context{settings, files, urls, savedFrom, session, searchPanel, siteAddresses, anchors};
    const std::size_t before = http.requests().size();
    EXPECT_EQ(quillorn::search(context).value().end, PassEnd::Done);

    Result result;
    for (const std::string& line : searchPanel.lines) {
      // File lines name the folder, which is another one each time.
      result.lines.push_back(line.starts_with(">>") || line == kCheckingUrlLine ? line : line.substr(line.find(" (")));
    }
    for (const UrlEntry& entry : urls.entries())
      result.findings.push_back(std::to_string(entry.fileIndex) + " " + entry.url);
    for (const CheckedUrl& checked : session.checkedUrls()) {
      result.checked.push_back(checked.url + " " + std::to_string(checked.occurrences) + " " +
                               std::to_string(checked.outcome.status) + " " +
                               std::to_string(static_cast<int>(checked.outcome.failure)));
    }
    result.httpRequests = http.requests().size() - before;
    result.requestsMade = session.requestsMade();
    return result;
  }
};

TEST_F(ConcurrentSearchTest, OneAtATimeAndSideBySideFindTheSame) {
  const std::vector<std::string> pages = {kRulePageA, kRulePageB, kRulePageA, kRulePageB};

  const Result many = search(pages, 64);
  const Result one = search(pages, 1);

  EXPECT_EQ(many.lines, one.lines);
  EXPECT_EQ(many.findings, one.findings);
  EXPECT_EQ(many.checked, one.checked);
  EXPECT_EQ(many.httpRequests, one.httpRequests);
  EXPECT_EQ(std::count(many.lines.begin(), many.lines.end(), kCheckingUrlLine), 36);
  const std::vector<std::string> pageAFindings = {"http://127.0.0.1/missing",     "ftp://127.0.0.1/present.txt",
                                                  "https://localhost/missing",    "ftp://127.0.0.1/missing.txt",
                                                  "gopher://localhost/0/missing", "http://localhost/gone"};
  std::vector<std::string> expected;
  const std::vector<std::string> pageBFindings = {"http://localhost/gone", "ftp://localhost/present.txt",
                                                  "http://nohost.invalid/ok", "http://127.0.0.1/ok"};
  for (int page = 0; page < 4; ++page) {
    for (const std::string& url : page % 2 == 0 ? pageAFindings : pageBFindings) {
      expected.push_back(std::to_string(page) + " " + url);
    }
  }
  EXPECT_EQ(many.findings, expected);
  // Each distinct HTTP request once: /ok, /missing, /forbidden, /to-ok (and
  // /ok behind it), /gone, /hops/3 and its three hops.
  EXPECT_EQ(many.httpRequests, 10u);
}

TEST_F(ConcurrentSearchTest, UrlOnManyPagesIsAskedForOnce) {
  const std::vector<std::string> pages(
      30,
      "<a href=\"http://127.0.0.1/ok\">\n<a href=\"http://127.0.0.1/missing\">\n<a href=\"http://127.0.0.1/ok\">\n");

  const Result result = search(pages, 64);

  EXPECT_EQ(result.httpRequests, 2u);
  EXPECT_EQ(result.requestsMade, 2u);
  EXPECT_EQ(std::count(result.lines.begin(), result.lines.end(), kCheckingUrlLine), 90);
  EXPECT_EQ(result.findings.size(), 30u);
  EXPECT_EQ(result.checked,
            (std::vector<std::string>{"http://127.0.0.1/ok 60 200 0", "http://127.0.0.1/missing 30 404 7"}));
}

TEST_F(InternetSearchTest, EscWhileRequestsWaitStopsTheSearch) {
  DeafPort deaf;
  const std::string link = "<a href=\"http://127.0.0.1:" + std::to_string(deaf.port()) + "/page\">\n";
  site.write("index.htm", link + link);
  settings.checkInternetUrls = true;
  // Polls come from the scanner (16 a page) and from the waiting check.
  panel.stopFromPoll = 40;
  InternetSession patient(patientOptions());
  SearchContext context{settings, files, urls, savedFrom, patient, panel, siteAddresses, anchors};

  const SearchOutcome outcome = search(context).value();

  EXPECT_EQ(outcome.end, PassEnd::Stopped);
  EXPECT_FALSE(patient.isOpen());
  EXPECT_EQ(checkingLines(), 1u);
  EXPECT_EQ(panel.statusText, "Stopped");
}

}  // namespace
}  // namespace quillorn
