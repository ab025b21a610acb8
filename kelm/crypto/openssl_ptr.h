#pragma once
// Owning pointers to OpenSSL objects, each released by its own free function on every path.

#include <memory>

namespace kelm::crypto {

template <auto free_function>
struct openssl_free {
    template <typename T>
    void operator()(T* object) const { free_function(object); }
};

// openssl_ptr<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>
template <typename T, auto free_function>
using openssl_ptr = std::unique_ptr<T, openssl_free<free_function>>;

}  // namespace kelm::crypto
