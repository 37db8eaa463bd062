#include "serve/tls_files.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

namespace sumforge {
namespace {

// Far more than a certificate with its chain, or a key, in PEM.
constexpr off_t kMostFileBytes = 1024 * 1024;
constexpr char kTooLarge[] = "larger than a certificate or key in PEM is (1 MiB)";

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using BioPointer = std::unique_ptr<BIO, BioFree>;
using X509Pointer = std::unique_ptr<X509, X509Free>;

// OpenSSL's pass phrase callback: in place of its own, which asks on the terminal, one that says
// that it was asked (through `asked`, a bool) and gives no pass phrase.
int no_pass_phrase(char*, int, int, void* asked) {
  if (asked != nullptr) *static_cast<bool*>(asked) = true;
  return -1;
}

struct FileBytes {
  std::string bytes;
  mode_t mode = 0;
};

// The bytes of the file at `path`, opened without waiting for a writer and read only when it is a
// regular file; nullopt with the reason in `refusal`.
std::optional<FileBytes> regular_file_bytes(const std::string& path, std::string& refusal) {
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) {
    refusal = std::strerror(errno);
    return std::nullopt;
  }
  std::optional<FileBytes> file_bytes;
  struct stat status {};
  if (fstat(file, &status) != 0) {
    refusal = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    refusal = S_ISDIR(status.st_mode) ? "a folder, not a file" : "not a regular file";
  } else if (status.st_size > kMostFileBytes) {
    refusal = kTooLarge;
  } else {
    file_bytes.emplace().mode = status.st_mode;
    std::string& bytes = file_bytes->bytes;
    char buffer[16 * 1024];
    for (ssize_t count; (count = read(file, buffer, sizeof buffer)) != 0;) {
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 || bytes.size() + static_cast<std::size_t>(count) > static_cast<std::size_t>(kMostFileBytes)) {
        refusal = count < 0 ? std::strerror(errno) : kTooLarge;
        file_bytes.reset();
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
  }
  close(file);
  return file_bytes;
}

BioPointer memory_bio(const std::string& bytes) {
  return BioPointer(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

std::string utc_text(const ASN1_TIME* time) {
  std::tm moment{};
  if (ASN1_TIME_to_tm(time, &moment) != 1) return "an unreadable date";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &moment);
  return text;
}

// The certificate first, then its chain, as SSL_CTX_use_certificate_chain_file reads a file.
std::string use_certificate_chain(SSL_CTX& context, const std::string& bytes, std::vector<std::string>& warnings) {
  BioPointer bio = memory_bio(bytes);
  X509Pointer certificate(PEM_read_bio_X509_AUX(bio.get(), nullptr, no_pass_phrase, nullptr));
  if (!certificate || SSL_CTX_use_certificate(&context, certificate.get()) != 1) {
    return "not a certificate in PEM (" + openssl_reason() + ")";
  }
  SSL_CTX_clear_chain_certs(&context);
  while (X509Pointer authority{PEM_read_bio_X509(bio.get(), nullptr, no_pass_phrase, nullptr)}) {
    if (SSL_CTX_add0_chain_cert(&context, authority.get()) != 1) return "its chain (" + openssl_reason() + ")";
    authority.release();  // the context's now
  }
  // The end of the file is where no certificate starts; anything else is a damaged one.
  const unsigned long last = ERR_peek_last_error();
  if (ERR_GET_LIB(last) != ERR_LIB_PEM || ERR_GET_REASON(last) != PEM_R_NO_START_LINE) {
    return "a certificate of its chain is not one in PEM (" + openssl_reason() + ")";
  }
  ERR_clear_error();

  const ASN1_TIME* not_before = X509_get0_notBefore(certificate.get());
  const ASN1_TIME* not_after = X509_get0_notAfter(certificate.get());
  const std::string dates = "valid from " + utc_text(not_before) + " to " + utc_text(not_after);
  if (X509_cmp_current_time(not_after) < 0) {
    warnings.push_back("the certificate expired on " + utc_text(not_after) + " (" + dates +
                       "): browsers refuse the page until it is renewed");
  } else if (X509_cmp_current_time(not_before) > 0) {
    warnings.push_back("the certificate is not valid yet (" + dates +
                       "): browsers refuse the page until then, or this computer's clock is wrong");
  }
  return "";
}

std::string use_private_key(SSL_CTX& context, const std::string& bytes) {
  BioPointer bio = memory_bio(bytes);
  bool pass_phrase_asked = false;
  std::unique_ptr<EVP_PKEY, KeyFree> key(
      PEM_read_bio_PrivateKey(bio.get(), nullptr, no_pass_phrase, &pass_phrase_asked));
  if (pass_phrase_asked) {
    ERR_clear_error();
    return "the key is under a pass phrase, which the server does not take: give it the key without one "
           "(openssl pkey -in KEY -out PLAIN-KEY), readable by the server's user only";
  }
  if (!key || SSL_CTX_use_PrivateKey(&context, key.get()) != 1 || SSL_CTX_check_private_key(&context) != 1) {
    return "not the private key of the certificate (" + openssl_reason() + ")";
  }
  return "";
}

}  // namespace

std::string openssl_reason() {
  const unsigned long code = ERR_peek_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  ERR_clear_error();
  return reason != nullptr ? reason : "no reason given";
}

TlsLoading use_tls_files(SSL_CTX& context, const TlsFiles& files) {
  TlsLoading loading;
  SSL_CTX_set_default_passwd_cb(&context, no_pass_phrase);
  SSL_CTX_set_default_passwd_cb_userdata(&context, nullptr);
  std::string why;
  const std::optional<FileBytes> certificate = regular_file_bytes(files.certificate, why);
  if (!certificate) {
    loading.refusal = "--tls-cert " + files.certificate + ": " + why;
    return loading;
  }
  std::optional<FileBytes> key = regular_file_bytes(files.key, why);
  if (!key) {
    loading.refusal = "--tls-key " + files.key + ": " + why;
    return loading;
  }
  std::vector<std::string> warnings;
  if (why = use_certificate_chain(context, certificate->bytes, warnings); !why.empty()) {
    loading.refusal = "--tls-cert " + files.certificate + ": " + why;
  } else if (why = use_private_key(context, key->bytes); !why.empty()) {
    loading.refusal = "--tls-key " + files.key + ": " + why;
  }
  // The key stays in OpenSSL's context alone.
  OPENSSL_cleanse(key->bytes.data(), key->bytes.size());
  for (const std::string& warning : warnings)
    loading.warnings.push_back("--tls-cert " + files.certificate + ": " + warning);
  if ((key->mode & S_IROTH) != 0) {
    loading.warnings.push_back("--tls-key " + files.key +
                               ": every user of this computer can read the key, and so pass for this server: "
                               "chmod o-r " +
                               files.key);
  }
  return loading;
}

}  // namespace sumforge
