#include "serve/connection.h"

#include <openssl/err.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "serve/host_names.h"

namespace sumforge {
namespace {

using Clock = TransportClock;

// A write that makes no progress for this long ends its connection.
constexpr std::chrono::seconds kWriteTime{5};

}  // namespace

std::size_t Census::total() {
  std::lock_guard lock(mutex_);
  return total_;
}

void Census::add() {
  std::lock_guard lock(mutex_);
  ++total_;
}

void Census::remove() {
  std::lock_guard lock(mutex_);
  --total_;
}

Connection::Connection(int socket, const sockaddr_storage& peer, Census& census)
    : socket(socket), peer(address_text(peer)), peer_port(port_of(peer)), census(census) {
  census.add();
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
    local_address = address_text(local);
    local_port = port_of(local);
  }
}

Connection::~Connection() {
  if (ssl != nullptr) {
    // close_notify if the socket takes it now; a client gone away is no reason to wait.
    ERR_clear_error();
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ERR_clear_error();
  }
  shutdown(socket, SHUT_RDWR);
  close(socket);
  census.remove();
}

void Connection::shut_writing() {
  if (ssl != nullptr) {
    ERR_clear_error();
    SSL_shutdown(ssl);
    // What the client still sends is dropped unread by OpenSSL too: nothing more to shut.
    SSL_set_shutdown(ssl, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
    ERR_clear_error();
  }
  shutdown(socket, SHUT_WR);
  closing = true;
}

ssize_t ConnectionStream::read(char* data, std::size_t size) {
  const std::size_t left = connection_.request_end - std::min(connection_.taken, connection_.request_end);
  const std::size_t count = std::min(size, left);
  std::memcpy(data, connection_.received.data() + connection_.taken, count);
  connection_.taken += count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* data, std::size_t size) {
  if (size == 0) return 0;
  Clock::time_point give_up = Clock::now() + kWriteTime;
  for (;;) {
    short wait_for = POLLOUT;
    if (connection_.ssl != nullptr) {
      ERR_clear_error();
      const int written = SSL_write(connection_.ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
      if (written > 0) return written;
      const int error = SSL_get_error(connection_.ssl, written);
      if (error == SSL_ERROR_WANT_READ) {
        wait_for = POLLIN;
      } else if (error != SSL_ERROR_WANT_WRITE) {
        return -1;
      }
    } else {
      const ssize_t written = send(connection_.socket, data, size, MSG_NOSIGNAL);
      if (written >= 0) return written;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    }
    const Clock::time_point deadline = std::min(give_up, Clock::time_point(Clock::duration(stop_deadline_.load())));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return -1;
    pollfd polled{connection_.socket, wait_for, 0};
    const int ready = poll(&polled, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return -1;
    if (ready > 0) give_up = Clock::now() + kWriteTime;
  }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = connection_.peer;
  port = connection_.peer_port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  ip = connection_.local_address;
  port = connection_.local_port;
}

}  // namespace sumforge
