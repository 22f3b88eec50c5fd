// The inventory page in a real browser: headless chromium driven through chromedriver's WebDriver
// HTTP interface, clicking and typing into the page's own controls.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "cli/dtesk_runner.h"

namespace dtesk::cli::testing {
namespace {

using nlohmann::json;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

struct HttpReply {
  int status = 0;
  std::string body;
};

// The reply once `data` holds the whole of it: headers and the body of the length they give.
std::optional<HttpReply> ParseReply(const std::string& data) {
  const std::size_t headersEnd = data.find("\r\n\r\n");
  if (headersEnd == std::string::npos) return std::nullopt;
  const std::string headers = Lower(data.substr(0, headersEnd));
  const std::string body = data.substr(headersEnd + 4);
  HttpReply reply;
  reply.status = std::atoi(data.c_str() + data.find(' '));  // "HTTP/1.1 200 OK"
  const std::size_t length = headers.find("content-length:");
  const std::size_t size =
      length == std::string::npos ? 0 : std::stoul(headers.substr(length + 15));
  if (body.size() < size) return std::nullopt;
  reply.body = body.substr(0, size);
  return reply;
}

// One HTTP/1.1 exchange with the server on the loopback port; nothing when no server listens.
std::optional<HttpReply> Exchange(int port, const std::string& method, const std::string& path,
                                  const std::string& body = {}) {
  const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(connection);
    return std::nullopt;
  }
  std::string request = method + " " + path +
                        " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\n";
  if (method == "POST") {
    request +=
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "\r\n" + body;
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = send(connection, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  // Read to the reply's end, which chromedriver marks by its length (it keeps the connection).
  std::string reply;
  std::optional<HttpReply> result;
  char buffer[65536];
  for (ssize_t n;
       !(result = ParseReply(reply)) && (n = read(connection, buffer, sizeof buffer)) > 0;)
    reply.append(buffer, static_cast<std::size_t>(n));
  close(connection);
  return result;
}

std::string FromBase64(const std::string& text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) continue;  // padding
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>(bits >> count & 0xFF);
    }
  }
  return bytes;
}

// A loopback port that nothing listens on.
int FreePort() {
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// chromedriver with one headless chromium session, ended with the object.
class Browser {
 public:
  // The browser, or nothing with `whyNot` saying what is missing or why it cannot run here.
  static std::unique_ptr<Browser> Start(std::string& whyNot) {
    if (!fs::exists("/usr/bin/chromedriver") || !fs::exists("/usr/bin/chromium")) {
      whyNot =
          "chromium and chromium-driver are not installed (apt-get install chromium "
          "chromium-driver, or ./build.sh deps)";
      return nullptr;
    }
    auto browser = std::unique_ptr<Browser>(new Browser());
    if (!browser->StartDriver(whyNot) || !browser->StartSession(whyNot)) return nullptr;
    return browser;
  }

  ~Browser() {
    if (!session_.empty()) Exchange(port_, "DELETE", "/session/" + session_);
    if (driver_ > 0) {
      kill(driver_, SIGTERM);
      waitpid(driver_, nullptr, 0);
    }
  }

  void Open(const fs::path& file) { Command("POST", "/url", {{"url", "file://" + file.string()}}); }

  void Click(const std::string& selector) {
    Command("POST", Element(selector) + "/click", json::object());
  }

  void Type(const std::string& selector, const std::string& text) {
    Command("POST", Element(selector) + "/value", {{"text", text}});
  }

  // What a script returns, run in the page.
  json Run(const std::string& script) {
    return Command("POST", "/execute/sync", {{"script", script}, {"args", json::array()}});
  }

  // The cells' text of every row of the entries' table that is shown, top to bottom.
  std::vector<std::vector<std::string>> ShownRows() {
    return Run("return Array.from(document.querySelectorAll('#entries tbody tr'))"
               ".filter((row) => row.getClientRects().length > 0)"
               ".map((row) => Array.from(row.cells, (cell) => cell.textContent));")
        .get<std::vector<std::vector<std::string>>>();
  }

  std::string ScreenshotBase64() { return Command("GET", "/screenshot").get<std::string>(); }

 private:
  Browser() = default;

  bool StartDriver(std::string& whyNot) {
    port_ = FreePort();
    const std::string log = (logDir_.path() / "chromedriver.log").string();
    driver_ = fork();
    if (driver_ == 0) {
      const std::string portArgument = "--port=" + std::to_string(port_);
      const std::string logArgument = "--log-path=" + log;
      execl("/usr/bin/chromedriver", "chromedriver", portArgument.c_str(), logArgument.c_str(),
            "--silent", nullptr);
      _exit(127);
    }
    // Until it answers: chromedriver takes a moment to listen.
    for (;;) {
      const std::optional<HttpReply> status = Exchange(port_, "GET", "/status");
      if (status && status->status == 200) return true;
      if (waitpid(driver_, nullptr, WNOHANG) == driver_) {
        driver_ = -1;
        whyNot = "chromedriver ended before it answered: " + ReadFile(log);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  bool StartSession(std::string& whyNot) {
    const json options = {{"binary", "/usr/bin/chromium"},
                          // CI runs as root, where chromium's sandbox cannot start.
                          {"args",
                           {"--headless", "--no-sandbox", "--disable-gpu",
                            "--disable-dev-shm-usage", "--window-size=1400,900"}}};
    const json request = {{"capabilities", {{"alwaysMatch", {{"goog:chromeOptions", options}}}}}};
    const std::optional<HttpReply> reply = Exchange(port_, "POST", "/session", request.dump());
    const json answer = reply ? json::parse(reply->body, nullptr, false) : json();
    if (!reply || reply->status != 200 || !answer["value"].contains("sessionId")) {
      whyNot = "chromium cannot run here: " + (reply ? reply->body : std::string("no answer"));
      return false;
    }
    session_ = answer["value"]["sessionId"].get<std::string>();
    return true;
  }

  // One WebDriver command of the session; its "value". A command the browser refuses fails the
  // test.
  json Command(const std::string& method, const std::string& path, const json& body = nullptr) {
    const std::optional<HttpReply> reply = Exchange(port_, method, "/session/" + session_ + path,
                                                    body.is_null() ? std::string() : body.dump());
    if (!reply) {
      ADD_FAILURE() << method << " " << path << ": chromedriver did not answer";
      return json();
    }
    const json answer = json::parse(reply->body, nullptr, false);
    EXPECT_EQ(reply->status, 200) << method << " " << path << ": " << reply->body;
    return answer.is_object() ? answer["value"] : json();
  }

  std::string Element(const std::string& selector) {
    const json found =
        Command("POST", "/element", {{"using", "css selector"}, {"value", selector}});
    return "/element/" + found.value(kElementKey, std::string());
  }

  TempDir logDir_;
  int port_ = 0;
  pid_t driver_ = -1;
  std::string session_;
};

std::vector<std::string> Column(const std::vector<std::vector<std::string>>& rows,
                                std::size_t column) {
  std::vector<std::string> cells;
  for (const auto& row : rows) cells.push_back(Lower(row.at(column)));
  return cells;
}

bool Holds(const std::vector<std::string>& row, const std::string& word) {
  return std::any_of(row.begin(), row.end(), [&word](const std::string& cell) {
    return Lower(cell).find(word) != std::string::npos;
  });
}

// The columns the checks read.
constexpr std::size_t kNumber = 0;
constexpr std::size_t kFormat = 1;
constexpr std::size_t kPath = 3;
constexpr std::size_t kProjectTitle = 5;
constexpr std::size_t kError = 11;

class ScanPageInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    browser_ = Browser::Start(whyNot);
    if (!browser_) GTEST_SKIP() << whyNot;
  }

  // Writes the page of `tree` and opens it in the browser.
  void OpenPageOf(const fs::path& tree) {
    const RunResult run = RunDtesk({"scan", tree.string(), "--html", page_.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    browser_->Open(page_);
  }

  std::unique_ptr<Browser> browser_;
  TempDir out_;
  const fs::path page_ = out_.path() / "inventory.html";
};

TEST_F(ScanPageInBrowser, ShowsEveryExampleAndSortsAndFiltersByItsControls) {
  const TempDir tree;
  const fs::path examples = CopyOfExamples(tree);
  ASSERT_FALSE(examples.empty()) << "no sample tree beside the build";
  const RunResult scan = RunDtesk({"scan", examples.string(), "--json"});
  ASSERT_EQ(scan.status, 0) << scan.err;
  const json projects = scan.Json()["projects"];
  ASSERT_NO_FATAL_FAILURE(OpenPageOf(examples));

  // Every project and sub-project, in the walk's order.
  const auto walkOrder = browser_->ShownRows();
  ASSERT_EQ(walkOrder.size(), projects.size());
  for (std::size_t i = 0; i < projects.size(); ++i)
    EXPECT_EQ(walkOrder[i][kPath], projects[i]["path"]) << i;

  // A heading sorts by its column, and again the other way round; "#" brings back the walk's
  // order (10 after 9).
  browser_->Click("#entries th:nth-child(2) button");
  const auto byFormat = browser_->ShownRows();
  const std::vector<std::string> ascending = Column(byFormat, kFormat);
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
  EXPECT_NE(byFormat, walkOrder);
  EXPECT_TRUE(std::is_permutation(byFormat.begin(), byFormat.end(), walkOrder.begin()));
  browser_->Click("#entries th:nth-child(2) button");
  const std::vector<std::string> descending = Column(browser_->ShownRows(), kFormat);
  EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
  browser_->Click("#entries th:nth-child(1) button");
  EXPECT_EQ(browser_->ShownRows(), walkOrder);

  // Typing into the filter hides every row without all of its words.
  const auto plant = std::count_if(walkOrder.begin(), walkOrder.end(),
                                   [](const auto& row) { return Holds(row, "plant1"); });
  ASSERT_GT(plant, 1);
  ASSERT_LT(plant, static_cast<long>(walkOrder.size()));
  browser_->Type("#filter", "Plant1");
  const auto filtered = browser_->ShownRows();
  EXPECT_EQ(static_cast<long>(filtered.size()), plant);
  for (const auto& row : filtered) EXPECT_TRUE(Holds(row, "plant1")) << row[kPath];
  browser_->Type("#filter", " cpu2");
  const auto one = browser_->ShownRows();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one[0][kPath].ends_with("\\CPU2")) << one[0][kPath];
  EXPECT_EQ(browser_->Run("return document.getElementById('shown').textContent;"),
            "1 of " + std::to_string(projects.size()) + " shown");

  // DTESK_PAGE_SCREENSHOT=FILE keeps a PNG of the page filtered to "Plant1".
  if (const char* keep = std::getenv("DTESK_PAGE_SCREENSHOT")) {
    std::string backspaces;
    for (int i = 0; i < 5; ++i) backspaces += "\xEE\x80\x83";  // U+E003, the Backspace key
    browser_->Type("#filter", backspaces);
    std::ofstream(keep, std::ios::binary) << FromBase64(browser_->ScreenshotBase64());
  }
}

TEST_F(ScanPageInBrowser, TitlesStayTextAndErrorsStandOut) {
  TempDir tree;
  const std::string root = tree.path().string();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-f", "zaqr", "new", root, "HOSTILE", "--title", "</script><b>"},
        std::vector<std::string>{"-f", "zaqr", "new", root, "DAMAGED", "--title", "Old"}}) {
    const RunResult run = RunDtesk(args);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  // An information file that cannot be read: the project and the directory below it are
  // reported with the error.
  fs::remove(tree.path() / "ZAQR/USR/DAMAGED/ZAQR.DAT");
  fs::create_directory(tree.path() / "ZAQR/USR/DAMAGED/ZAQR.DAT");
  ASSERT_NO_FATAL_FAILURE(OpenPageOf(tree.path()));

  const auto rows = browser_->ShownRows();
  ASSERT_EQ(rows.size(), 3u);
  const auto hostile = std::find_if(
      rows.begin(), rows.end(), [](const auto& row) { return row[kPath].ends_with("HOSTILE"); });
  ASSERT_NE(hostile, rows.end());
  EXPECT_EQ((*hostile)[kProjectTitle], "</script><b>");
  // No element came from the title, and the one script ran to its end.
  EXPECT_EQ(
      browser_->Run("return [document.querySelectorAll('b').length, "
                    "document.scripts.length, document.getElementById('shown').textContent];"),
      json::array({0, 1, "3 of 3 shown"}));

  // The rows with a recorded error look different from the one without.
  const json backgrounds = browser_->Run(
      "return Array.from(document.querySelectorAll('#entries tbody tr'), "
      "(row) => getComputedStyle(row).backgroundColor);");
  const std::size_t clean = static_cast<std::size_t>(hostile - rows.begin());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i == clean) continue;
    EXPECT_FALSE(rows[i][kError].empty()) << rows[i][kPath];
    EXPECT_NE(backgrounds[i], backgrounds[clean]) << rows[i][kPath];
  }
  browser_->Click("#errors-only");
  const auto errors = browser_->ShownRows();
  EXPECT_EQ(errors.size(), 2u);
  for (const auto& row : errors) EXPECT_NE(row[kNumber], (*hostile)[kNumber]);
}

}  // namespace
}  // namespace dtesk::cli::testing
