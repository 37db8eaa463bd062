#include "serve/tls_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "serve/transport.h"

namespace sumforge {
namespace {

constexpr long kDay = 24 * 60 * 60;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ContextFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, X509Free>;

Key new_key() { return Key(EVP_EC_gen("P-256")); }

// A certificate of `key` for localhost, signed by it, valid from `from` to `to` seconds from now.
Certificate new_certificate(EVP_PKEY* key, long from, long to) {
  Certificate certificate(X509_new());
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), from);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), to);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), name);
  X509_sign(certificate.get(), key, EVP_sha256());
  return certificate;
}

class TlsFilesTest : public ::testing::Test {
 protected:
  TlsFilesTest() {
    char pattern[] = "/tmp/tls-files-XXXXXX";
    folder_ = mkdtemp(pattern);
    key_ = new_key();
    write_key(key_path(), key_.get());
    write_certificates(certificate_path(), {new_certificate(key_.get(), -kDay, 30 * kDay).get()});
  }
  ~TlsFilesTest() override { std::filesystem::remove_all(folder_); }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  std::string key_path() const { return path("key.pem"); }
  std::string certificate_path() const { return path("cert.pem"); }

  // Readable by its owner alone, as a key is kept.
  static void write_key(const std::string& file, EVP_PKEY* key, const char* pass_phrase = nullptr) {
    const int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    FILE* out = fdopen(descriptor, "w");
    ASSERT_NE(out, nullptr);
    const auto* phrase = reinterpret_cast<const unsigned char*>(pass_phrase);
    PEM_write_PrivateKey(out, key, pass_phrase != nullptr ? EVP_aes_256_cbc() : nullptr, phrase,
                         pass_phrase != nullptr ? static_cast<int>(std::strlen(pass_phrase)) : 0, nullptr, nullptr);
    std::fclose(out);
  }
  static void write_certificates(const std::string& file, std::initializer_list<X509*> certificates) {
    FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (X509* certificate : certificates) PEM_write_X509(out, certificate);
    std::fclose(out);
  }

  TlsLoading load(const TlsFiles& files) {
    context_.reset(SSL_CTX_new(TLS_server_method()));
    return use_tls_files(*context_, files);
  }

  std::string folder_;
  Key key_;
  std::unique_ptr<SSL_CTX, ContextFree> context_;
};

TEST_F(TlsFilesTest, ACertificateWithItsChainAndItsKeyAreInUse) {
  const Key authority_key = new_key();
  const Certificate authority = new_certificate(authority_key.get(), -kDay, 30 * kDay);
  write_certificates(certificate_path(), {new_certificate(key_.get(), -kDay, 30 * kDay).get(), authority.get()});
  const TlsLoading loading = load({certificate_path(), key_path()});
  EXPECT_EQ(loading.refusal, "");
  EXPECT_TRUE(loading.warnings.empty());
  STACK_OF(X509)* chain = nullptr;
  ASSERT_EQ(SSL_CTX_get0_chain_certs(context_.get(), &chain), 1);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(sk_X509_num(chain), 1);
}

TEST_F(TlsFilesTest, WhatIsNoRegularFileIsRefusedUnreadAndWithoutWaiting) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(path("folder"));
  struct Case {
    TlsFiles files;
    std::string refusal;
  };
  const Case cases[] = {
      {{certificate_path(), path("fifo")}, "--tls-key " + path("fifo") + ": not a regular file"},
      {{path("fifo"), key_path()}, "--tls-cert " + path("fifo") + ": not a regular file"},
      {{certificate_path(), "/dev/zero"}, "--tls-key /dev/zero: not a regular file"},
      {{path("folder"), key_path()}, "--tls-cert " + path("folder") + ": a folder, not a file"},
      {{certificate_path(), path("none")}, "--tls-key " + path("none") + ": No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(load(c.files).refusal, c.refusal);
}

TEST_F(TlsFilesTest, AKeyUnderAPassPhraseIsRefusedWithoutAsking) {
  write_key(key_path(), key_.get(), "correct horse");
  const TlsLoading loading = load({certificate_path(), key_path()});
  EXPECT_TRUE(loading.refusal.starts_with("--tls-key " + key_path() +
                                          ": the key is under a pass phrase, which the "
                                          "server does not take"))
      << loading.refusal;
}

TEST_F(TlsFilesTest, AnotherKeyOrAFileThatIsNoCertificateIsRefused) {
  write_key(path("other.pem"), new_key().get());
  EXPECT_TRUE(
      load({certificate_path(), path("other.pem")})
          .refusal.starts_with("--tls-key " + path("other.pem") + ": not the private key of the certificate ("));
  EXPECT_TRUE(load({key_path(), key_path()})
                  .refusal.starts_with("--tls-cert " + key_path() + ": not a certificate in PEM (no start line)"));
}

TEST_F(TlsFilesTest, AKeyThatEveryUserCanReadIsAWarning) {
  ASSERT_EQ(chmod(key_path().c_str(), 0644), 0);
  const TlsLoading loading = load({certificate_path(), key_path()});
  EXPECT_EQ(loading.refusal, "");
  EXPECT_EQ(loading.warnings, std::vector<std::string>{"--tls-key " + key_path() +
                                                       ": every user of this computer can read the key, and so pass "
                                                       "for this server: chmod o-r " +
                                                       key_path()});
}

TEST_F(TlsFilesTest, ACertificateOutOfItsDatesIsAWarningWithThem) {
  struct Case {
    long from;
    long to;
    std::string warning;
  };
  const Case cases[] = {
      {-30 * kDay, -2 * kDay, "the certificate expired on "},
      {2 * kDay, 30 * kDay, "the certificate is not valid yet (valid from "},
  };
  for (const Case& c : cases) {
    const Certificate certificate = new_certificate(key_.get(), c.from, c.to);
    write_certificates(certificate_path(), {certificate.get()});
    char from[16];
    char to[16];
    const std::time_t now = std::time(nullptr);
    const std::time_t from_time = now + c.from;
    const std::time_t to_time = now + c.to;
    std::strftime(from, sizeof from, "%Y-%m-%d", std::gmtime(&from_time));
    std::strftime(to, sizeof to, "%Y-%m-%d", std::gmtime(&to_time));

    const TlsLoading loading = load({certificate_path(), key_path()});
    EXPECT_EQ(loading.refusal, "");
    ASSERT_EQ(loading.warnings.size(), 1u);
    const std::string& warning = loading.warnings[0];
    EXPECT_TRUE(warning.starts_with("--tls-cert " + certificate_path() + ": " + c.warning)) << warning;
    EXPECT_NE(warning.find(std::string("valid from ") + from), std::string::npos) << warning;
    EXPECT_NE(warning.find(std::string(" to ") + to), std::string::npos) << warning;

    // The server starts with it, and says so where it says its faults.
    std::ostringstream errors;
    const Transport transport({}, TlsFiles{certificate_path(), key_path()}, std::nullopt, errors);
    EXPECT_EQ(errors.str(), "sumforge serve: warning: " + warning + "\n");
  }
}

}  // namespace
}  // namespace sumforge
