#include "serve/transport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

struct Exchange {
  bool sent = false;  // the whole request, the server taking every byte
  std::string answer;
};
// Sends `request` on a connection of its own and reads until the server closes it.
Exchange send_whole(int port, const std::string& request) {
  const int socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  Exchange exchange;
  if (connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::string_view left = request;
    for (ssize_t sent; !left.empty() && (sent = send(socket_fd, left.data(), left.size(), MSG_NOSIGNAL)) > 0;) {
      left.remove_prefix(static_cast<std::size_t>(sent));
    }
    exchange.sent = left.empty();
    char buffer[4096];
    for (ssize_t count; (count = recv(socket_fd, buffer, sizeof buffer, 0)) > 0;) exchange.answer.append(buffer, count);
  }
  close(socket_fd);
  return exchange;
}

int connected_socket(int port) {
  const int socket_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  const timeval answer_time{10, 0};
  setsockopt(socket_fd, SOL_SOCKET, SO_RCVTIMEO, &answer_time, sizeof answer_time);
  if (connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socket_fd);
    return -1;
  }
  return socket_fd;
}

bool send_all(int socket_fd, std::string_view bytes) {
  for (ssize_t sent; !bytes.empty() && (sent = send(socket_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)) > 0;) {
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return bytes.empty();
}

// One answer's status line, its head and body read to the length it gives; "" when the connection
// ends before it.
std::string status_of_answer(int socket_fd) {
  std::string answer;
  char buffer[4096];
  std::size_t head_end;
  while ((head_end = answer.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t count = recv(socket_fd, buffer, sizeof buffer, 0);
    if (count <= 0) return "";
    answer.append(buffer, static_cast<std::size_t>(count));
  }
  const std::size_t length_at = answer.find("\r\nContent-Length: ");
  if (length_at > head_end) return "";
  const std::size_t length = std::stoul(answer.substr(length_at + 18));
  while (answer.size() < head_end + 4 + length) {
    const ssize_t count = recv(socket_fd, buffer, sizeof buffer, 0);
    if (count <= 0) return "";
    answer.append(buffer, static_cast<std::size_t>(count));
  }
  return answer.substr(0, answer.find("\r\n"));
}

class TransportTest : public testing::RunningServer {};

TEST_F(TransportTest, AHeadTooLargeOrNotInCrlfLinesOrABodyTooLargeIsAnsweredAndItsConnectionClosed) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_);
  struct Case {
    std::string request;
    std::string status_line;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n" + host + "\r\nX-Note: " + std::string(20 * 1024, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      // Far more than the server reads before it answers: the rest is read and dropped, so that
      // the close does not reset the connection while the client still sends.
      {"GET / HTTP/1.1\r\n" + host + "\r\nX-Note: " + std::string(4 * 1024 * 1024, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
      {"GET / HTTP/1.1\n" + host + "\nConnection: close\n\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET / HTTP/1.1\r\n" + host + "\nConnection: close\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
      {"GET / HTTP/1.1\r\n" + host + "\r\nX-Note: a\r\n folded\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\n"},
      {"GET / HTTP/1.1\r\n" + host + "\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
      // A body too large to wait for is refused, and dropped as it comes.
      {"POST /make HTTP/1.1\r\n" + host + "\r\nOrigin: http://127.0.0.1:" + std::to_string(port_) +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 4194304\r\n\r\n" +
           std::string(4 * 1024 * 1024, 'a'),
       "HTTP/1.1 413 Payload Too Large\r\n"},
  };
  for (const Case& c : cases) {
    const auto [sent, answer] = send_whole(port_, c.request);
    EXPECT_TRUE(sent) << c.request.substr(0, 60);
    EXPECT_TRUE(answer.starts_with(c.status_line)) << c.request.substr(0, 60) << " answered " << answer.substr(0, 80);
    const std::size_t head_end = answer.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos) << answer;
    const std::size_t length_at = answer.find("\r\nContent-Length: ");
    ASSERT_LT(length_at, head_end) << answer.substr(0, head_end);
    EXPECT_EQ(answer.size() - head_end - 4, std::stoul(answer.substr(length_at + 18))) << c.request.substr(0, 60);
  }
  EXPECT_EQ(errors_.str(), "");
}

TEST_F(TransportTest, ManyKeptAliveClientsOfOneAddressAreEachAnsweredOnTheirOwnConnection) {
  // A school behind one address: more browsers than the address's bound of connections awaiting
  // a request, each keeping its connection between requests.
  ASSERT_LT(ServerLimits{}.connections_per_address, 64u);
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
  for (const std::size_t clients : {64u, 256u}) {
    std::vector<int> sockets;
    for (std::size_t i = 0; i < clients; ++i) {
      sockets.push_back(connected_socket(port_));
      ASSERT_GE(sockets.back(), 0) << i;
      ASSERT_TRUE(send_all(sockets.back(), request)) << i;
    }
    for (const int round : {1, 2}) {
      for (std::size_t i = 0; i < clients; ++i) {
        EXPECT_EQ(status_of_answer(sockets[i]), "HTTP/1.1 200 OK") << clients << " clients, client " << i << ", round " << round;
        if (round == 1) {
          EXPECT_TRUE(send_all(sockets[i], request)) << i;
        }
      }
    }
    for (const int socket_fd : sockets) close(socket_fd);
  }
  EXPECT_EQ(errors_.str(), "");
}

}  // namespace
}  // namespace sumforge
