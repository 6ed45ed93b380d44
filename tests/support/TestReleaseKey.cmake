# A release key pair for test builds, made at configure time with openssl
# into the build tree (never committed): QZ_TEST_RELEASE_KEY_PEM names the
# private key (PEM; tests turn it into a release.key), and
# QZ_TEST_RELEASE_PUBLIC_KEY holds its public half as 64 lower-case
# hexadecimal characters, the form the programs compile in.
set(QZ_TEST_KEY_DIR "${PROJECT_BINARY_DIR}/test-keys")
set(QZ_TEST_RELEASE_KEY_PEM "${QZ_TEST_KEY_DIR}/release.pem")
file(MAKE_DIRECTORY "${QZ_TEST_KEY_DIR}")
if(NOT EXISTS "${QZ_TEST_RELEASE_KEY_PEM}")
  execute_process(COMMAND openssl genpkey -algorithm ed25519 -out "${QZ_TEST_RELEASE_KEY_PEM}"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "openssl could not make the test release key (scripts/install-deps installs openssl)")
  endif()
endif()
execute_process(COMMAND openssl pkey -in "${QZ_TEST_RELEASE_KEY_PEM}" -pubout -outform DER
                        -out "${QZ_TEST_KEY_DIR}/release.pub.der"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "openssl could not read the test release key ${QZ_TEST_RELEASE_KEY_PEM}")
endif()
# The DER public key ends with the 32 raw key bytes.
file(READ "${QZ_TEST_KEY_DIR}/release.pub.der" der HEX)
string(LENGTH "${der}" length)
math(EXPR start "${length} - 64")
string(SUBSTRING "${der}" ${start} 64 QZ_TEST_RELEASE_PUBLIC_KEY)
string(TOLOWER "${QZ_TEST_RELEASE_PUBLIC_KEY}" QZ_TEST_RELEASE_PUBLIC_KEY)
# Seen by every directory configured after this one.
set(QZ_TEST_RELEASE_KEY_PEM "${QZ_TEST_RELEASE_KEY_PEM}" CACHE INTERNAL "test release key (PEM)")
set(QZ_TEST_RELEASE_PUBLIC_KEY "${QZ_TEST_RELEASE_PUBLIC_KEY}" CACHE INTERNAL "test release public key (hex)")
