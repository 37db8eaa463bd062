// A client's connection as the transport keeps it, from its acceptance to its close, and the
// stream through which cpp-httplib reads its request and writes the answer.
#pragma once

#include <httplib.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace sumforge {

using TransportClock = std::chrono::steady_clock;

// How many connections are open, waiting or being answered.
class Census {
 public:
  std::size_t total();
  void add();
  void remove();

 private:
  std::mutex mutex_;
  std::size_t total_ = 0;
};

struct Connection {
  Connection(int socket, const sockaddr_storage& peer, Census& census);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The bytes received and not yet taken by httplib.
  std::string_view unread() const { return std::string_view(received).substr(taken); }
  // After its last answer: the end of its writing (close_notify under TLS), so that the client
  // reads the answer to its end. What it still sends is then read and dropped until it closes, as
  // closing a socket with bytes unread would reset the connection and lose the answer on its way.
  void shut_writing();

  const int socket;
  const std::string peer;
  const int peer_port;
  std::string local_address;
  int local_port = -1;
  Census& census;
  SSL* ssl = nullptr;
  bool handshaken = false;
  std::string received;
  std::size_t taken = 0;
  std::size_t request_end = 0;  // of the request being answered, in `received`
  bool request_framed = false;  // its length is known, so that the next one may follow
  int refusal = 0;              // 400 or 431: its head is refused unread by httplib
  bool closing = false;         // its writing shut: only read and dropped, until closed
  TransportClock::time_point waiting_since;
  short wanted = POLLIN;
  std::size_t requests = 0;
  std::size_t read_bound = 0;  // of the bytes read ahead of the request being answered
};

// The request that the reception read whole, as httplib reads it; and the answer, written with
// poll() so that a client that does not read is dropped after a few seconds without progress, or
// at the stop's deadline.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(Connection& connection, const std::atomic<TransportClock::rep>& stop_deadline)
      : connection_(connection), stop_deadline_(stop_deadline) {}

  bool is_readable() const override { return connection_.taken < connection_.request_end; }
  bool is_writable() const override { return true; }
  ssize_t read(char* data, std::size_t size) override;
  ssize_t write(const char* data, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return connection_.socket; }

 private:
  Connection& connection_;
  const std::atomic<TransportClock::rep>& stop_deadline_;
};

}  // namespace sumforge
