// The certificate and key of a server under TLS, read into OpenSSL's context without waiting and
// without asking anyone: each must be a regular file (a FIFO or a device would hold the start
// until someone wrote to it), and a key under a pass phrase is refused, never prompted for.
#pragma once

#include <openssl/ssl.h>

#include <string>
#include <vector>

#include "serve/server.h"

namespace sumforge {

struct TlsLoading {
  std::string refusal;                // which file and why, empty when both are in use
  std::vector<std::string> warnings;  // a certificate out of its dates, with them
};
// Puts the certificate (with the chain after it in its file) and the private key of `files` in
// `context`, PEM both.
TlsLoading use_tls_files(SSL_CTX& context, const TlsFiles& files);

// The first of OpenSSL's errors, which says what it found ("no start line", "key values
// mismatch"), and the end of them all.
std::string openssl_reason();

}  // namespace sumforge
