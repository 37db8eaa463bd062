// A class imported from a school's roster through the server, on the fake service: the files sent
// as several CSV files or a ZIP, the roster's classes to choose from, the chosen class's pupils
// shown escaped, then kept as a class, new or in place of one; every fault of the files where it
// is; and the files held for their teacher alone.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <memory>
#include <regex>
#include <thread>

#include "serve/class_pages.h"
#include "serve/roster_page.h"
#include "serve/roster_uploads.h"
#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

const std::string kClasses = "sourcedId,orgSourcedId,title\nc-4b,s1,4B Maths\nc-5c,s1,5C\n";
const std::string kUsers =
    "sourcedId,givenName,familyName\nt1,Ron,Roe\nu1,Ada,Lovelace\nu2,<b>Bo</b>,Ng\nu3,Kurt,Godel\n";
const std::string kEnrollments =
    "classSourcedId,userSourcedId,role\nc-4b,t1,teacher\nc-4b,u2,student\nc-4b,u1,student\nc-5c,u3,student\n";

// The files in one ZIP, made in memory as a management system exports them.
std::string zip_of(const std::map<std::string, std::string>& files) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, content] : files) {
    zip_source_t* file = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, name.c_str(), file, ZIP_FL_OVERWRITE);
  }
  zip_close(archive);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  std::string bytes(static_cast<std::size_t>(zip_source_tell(buffer)), '\0');
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

// Sends `request` on a connection of its own, its second half after `pause`, and reads the answer
// until the server closes the connection.
std::string answer_to(int port, const std::string& request, std::chrono::milliseconds pause = {}) {
  const int socket_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  const timeval answer_time{10, 0};
  setsockopt(socket_fd, SOL_SOCKET, SO_RCVTIMEO, &answer_time, sizeof answer_time);
  std::string answer;
  if (connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const auto send_part = [&](std::string_view part) {
      for (ssize_t sent; !part.empty() && (sent = send(socket_fd, part.data(), part.size(), MSG_NOSIGNAL)) > 0;) {
        part.remove_prefix(static_cast<std::size_t>(sent));
      }
    };
    send_part(std::string_view(request).substr(0, request.size() / 2));
    std::this_thread::sleep_for(pause);
    send_part(std::string_view(request).substr(request.size() / 2));
    char buffer[4096];
    for (ssize_t count; (count = recv(socket_fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, count);
  }
  close(socket_fd);
  return answer;
}

class RosterServerTest : public testing::RunningServer {
 protected:
  // The upload form as a browser sends it: each file a part of the field "roster".
  httplib::Result upload(const std::vector<std::pair<std::string, std::string>>& files,
                         const std::string& class_id = "") {
    httplib::MultipartFormDataItems items = {{"class_id", class_id, "", ""}};
    for (const auto& [name, content] : files) items.push_back({"roster", content, name, "text/csv"});
    return client().Post(kRosterImportPath, items);
  }
  httplib::Result choose(const std::string& token, const httplib::Params& more) {
    httplib::Params params = more;
    params.emplace("upload", token);
    return client().Post(kRosterImportPath, params);
  }
  static std::string token_of(const std::string& page) {
    std::smatch found;
    return std::regex_search(page, found, std::regex("name=\"upload\" value=\"([0-9a-f]{32})\"")) ? found[1].str()
                                                                                                   : "";
  }
  static std::vector<std::pair<std::string, std::string>> sds() {
    // As some browsers name a file chosen in a folder; the names in any case.
    return {{"export/Classes.CSV", kClasses}, {"users.csv", kUsers}, {"C:\\sds\\enrollments.csv", kEnrollments}};
  }
};

TEST_F(RosterServerTest, AClassIsChosenFromTheRosterItsPupilsShownThenKept) {
  auto form = client().Get("/classes");
  ASSERT_TRUE(form);
  EXPECT_TRUE(holds(form->body, "action=\"/rosters\" enctype=\"multipart/form-data\"")) << form->body;
  EXPECT_TRUE(holds(form->body, "type=\"file\" multiple"));

  auto listed = upload(sds());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->status, 200) << listed->body;
  EXPECT_TRUE(holds(listed->body, "<option value=\"c-4b\">4B Maths (c-4b)</option>")) << listed->body;
  EXPECT_TRUE(holds(listed->body, "<option value=\"c-5c\">5C (c-5c)</option>"));
  EXPECT_FALSE(holds(listed->body, "Lovelace")) << "no pupils before a class is chosen";
  const std::string token = token_of(listed->body);
  ASSERT_FALSE(token.empty()) << listed->body;

  auto shown = choose(token, {{"class_id", "c-4b"}, {"action", "preview"}});
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->status, 200) << shown->body;
  const std::string& page = shown->body;
  EXPECT_LT(page.find("&lt;b&gt;Bo&lt;/b&gt; Ng"), page.find("Ada Lovelace")) << "in the order enrolled: " << page;
  EXPECT_FALSE(holds(page, "<b>Bo")) << "escaped";
  EXPECT_FALSE(holds(page, "Ron Roe")) << "pupils only";
  EXPECT_TRUE(holds(page, "value=\"4B Maths\" id=\"name\"")) << "named as the roster titles it: " << page;

  auto added = choose(token, {{"class_id", "c-4b"}, {"name", "4B"}, {"action", "add"}});
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 303) << added->body;
  EXPECT_EQ(added->get_header_value("Location"), class_path("4B"));
  const std::optional<ClassList> kept = service_.class_list("4B", std::nullopt);
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->pupils.size(), 2U);
  EXPECT_EQ(kept->pupils[1].name, "Ada Lovelace");
  EXPECT_EQ(kept->pupils[1].tier, "1");

  auto again = choose(token, {{"class_id", "c-5c"}, {"name", "4B"}, {"action", "add"}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 400);
  EXPECT_TRUE(holds(again->body, "your class 4B is kept already")) << again->body;
  auto replaced = choose(token, {{"class_id", "c-5c"}, {"name", "4B"}, {"action", "replace"}});
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->status, 303) << replaced->body;
  EXPECT_EQ(service_.class_list("4B", std::nullopt)->pupils.at(0).name, "Kurt Godel");
}

// A OneRoster ZIP of one class goes straight to its pupils; so does a sourcedId typed, and a
// roster far larger than a form may be is taken.
TEST_F(RosterServerTest, AOneRosterZipOrATypedSourcedIdShowsThePupilsAtOnce) {
  // Letters no ZIP packs much smaller.
  std::string padding = "note\n";
  for (std::uint32_t state = 1; padding.size() < 200 * 1024;) {
    state = state * 1664525U + 1013904223U;
    padding += static_cast<char>('a' + (state >> 24) % 26);
  }
  const std::string zip = zip_of({{"manifest.csv", "propertyName,value\noneroster.version,1.1\n"},
                                  {"classes.csv", "sourcedId,status,title\nc-4b,,4B\n"},
                                  {"users.csv", "sourcedId,status,givenName,familyName\nu1,,Ada,Lovelace\n"},
                                  {"enrollments.csv", "sourcedId,status,classSourcedId,userSourcedId,role\ne1,,c-4b,u1,student\n"},
                                  {"orgs.csv", padding}});
  ASSERT_GT(zip.size(), ServerLimits{}.max_body_bytes);
  auto shown = upload({{"roster.zip", zip}});
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->status, 200) << shown->body;
  EXPECT_TRUE(holds(shown->body, "Ada Lovelace")) << shown->body;

  auto typed = upload({{"big/users.csv", kUsers + std::string(100 * 1024, ' ')}, {"classes.csv", kClasses},
                       {"enrollments.csv", kEnrollments}},
                      "c-5c");
  ASSERT_TRUE(typed);
  ASSERT_EQ(typed->status, 400) << "the padding makes users.csv's last line a fault";
  auto fair = upload(sds(), " c-5c ");
  ASSERT_TRUE(fair);
  ASSERT_EQ(fair->status, 200) << fair->body;
  EXPECT_TRUE(holds(fair->body, "Kurt Godel"));
  EXPECT_FALSE(holds(fair->body, "Ada Lovelace"));
}

// Each fault of the files is told with its file, line and column, and nothing is kept.
TEST_F(RosterServerTest, TheRostersFaultsAreToldWhereTheyAre) {
  std::vector<std::pair<std::string, std::string>> short_line = sds();
  short_line[1].second = kUsers + "u9,Al\n";
  std::vector<std::pair<std::string, std::string>> no_users = sds();
  no_users.erase(no_users.begin() + 1);
  const struct {
    std::vector<std::pair<std::string, std::string>> files;
    std::string class_id;
    std::string says;
  } cases[] = {
      {short_line, "c-4b", "users.csv: line 6, column 6: 2 fields where the header has 3"},
      {no_users, "c-4b", "users.csv: line 1, column 1: the roster has no users.csv"},
      {sds(), "c-9z", "classes.csv: line 1, column 1: no class has the sourcedId c-9z"},
      {{{"users.csv", kUsers}, {"USERS.csv", kUsers}}, "", "users.csv is sent twice"},
      {{{"users.xlsx", kUsers}}, "", "users.xlsx: a roster&#39;s files are CSV files"},
      {{}, "", "choose the roster&#39;s files"},
      {{{"roster.zip", "not a zip"}}, "", "roster.zip: line 1, column 1: not a ZIP file"},
  };
  for (const auto& each : cases) {
    auto answer = upload(each.files, each.class_id);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << each.says;
    EXPECT_TRUE(holds(answer->body, each.says)) << answer->body;
    EXPECT_TRUE(holds(answer->body, "aria-invalid=\"true\"")) << "beside its field: " << each.says;
  }
  EXPECT_TRUE(service_.classes(std::nullopt).empty());
  auto gone = choose(std::string(32, 'a'), {{"class_id", "c-4b"}});
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 400);
  EXPECT_TRUE(holds(gone->body, "no longer held here")) << gone->body;
}

// Only a roster's import takes a body larger than a form's.
TEST_F(RosterServerTest, OnlyTheRostersImportTakesALargeBody) {
  const std::string large(ServerLimits{}.max_body_bytes + 1, 'a');
  auto refused = client().Post("/classes", "name=" + large, "application/x-www-form-urlencoded");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  auto after = client().Get("/classes");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  // A body of no stated length could be as large as an upload: refused before it is read.
  const std::string chunked = answer_to(port_, "POST /classes HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                                  "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                                  "Transfer-Encoding: chunked\r\n\r\n5\r\nname=\r\n0\r\n\r\n");
  EXPECT_TRUE(chunked.starts_with("HTTP/1.1 411")) << chunked.substr(0, 200);
  EXPECT_TRUE(service_.classes(std::nullopt).empty());
}

// A roster's upload has longer to arrive than a form: a school's link may take some seconds.
class SlowUploadTest : public testing::RunningServer {
 protected:
  SlowUploadTest() : RunningServer(limits()) {}
  static ServerLimits limits() {
    ServerLimits limits;
    limits.request_time = std::chrono::milliseconds(300);
    return limits;
  }
};

TEST_F(SlowUploadTest, AnUploadSentSlowerThanAFormMayBeIsRead) {
  const std::string files = kUsers + std::string(100 * 1024, ' ');  // its last line a fault, told whole
  const std::string body = "--b\r\nContent-Disposition: form-data; name=\"roster\"; filename=\"users.csv\"\r\n\r\n" +
                           files + "\r\n--b--\r\n";
  const std::string request = "POST /rosters HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                              "\r\nConnection: close\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
  // Three times a form's time.
  const std::string answer = answer_to(port_, request, std::chrono::seconds(1));
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer.substr(0, 200);
  EXPECT_TRUE(holds(answer, "the roster has no classes.csv")) << "read whole: " << answer.substr(0, 200);
}

TEST(RosterUploads, AreFoundByTheirTeacherAloneAndTheOldestGoFirst) {
  RosterUploads uploads(2, 100);
  const auto of_bytes = [](std::size_t bytes) { return RosterUpload{RosterFormat::school_data_sync, {{"a", std::string(bytes, 'x')}}}; };
  const std::string first = uploads.add("ms.khan", of_bytes(10)).value();
  EXPECT_TRUE(uploads.find(first, "ms.khan"));
  EXPECT_FALSE(uploads.find(first, "mr.lee"));
  EXPECT_FALSE(uploads.find(first, ""));
  EXPECT_FALSE(uploads.add("ms.khan", of_bytes(100))) << "larger than the whole room";
  const std::string second = uploads.add("ms.khan", of_bytes(10)).value();
  const std::string third = uploads.add("mr.lee", of_bytes(10)).value();
  EXPECT_FALSE(uploads.find(first, "ms.khan")) << "past the count, the oldest goes";
  EXPECT_TRUE(uploads.find(second, "ms.khan"));
  uploads.add("ms.khan", of_bytes(85));
  EXPECT_FALSE(uploads.find(second, "ms.khan")) << "past the bytes, the oldest go";
  EXPECT_TRUE(uploads.find(third, "mr.lee")) << "as many as the room needs";
}

}  // namespace
}  // namespace sumforge
