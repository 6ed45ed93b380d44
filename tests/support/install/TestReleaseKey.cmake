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

# A certificate authority and a loopback server certificate (IP 127.0.0.1
# only) for test programs that are built to trust it, made with openssl into
# the build tree once: QZ_TEST_CA_CERT, QZ_TEST_SERVER_CERT, QZ_TEST_SERVER_KEY.
set(QZ_TEST_TLS_DIR "${QZ_TEST_KEY_DIR}/tls")
set(QZ_TEST_CA_CERT "${QZ_TEST_TLS_DIR}/ca.pem")
set(QZ_TEST_SERVER_CERT "${QZ_TEST_TLS_DIR}/server.pem")
set(QZ_TEST_SERVER_KEY "${QZ_TEST_TLS_DIR}/server.key")
if(NOT EXISTS "${QZ_TEST_SERVER_CERT}")
  file(MAKE_DIRECTORY "${QZ_TEST_TLS_DIR}")
  file(WRITE "${QZ_TEST_TLS_DIR}/server.ext"
       "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
  foreach(step
          "req;-x509;-newkey;ec;-pkeyopt;ec_paramgen_curve:prime256v1;-nodes;-keyout;${QZ_TEST_TLS_DIR}/ca.key;-out;${QZ_TEST_CA_CERT};-days;3650;-subj;/CN=qz build test authority"
          "req;-newkey;ec;-pkeyopt;ec_paramgen_curve:prime256v1;-nodes;-keyout;${QZ_TEST_SERVER_KEY};-out;${QZ_TEST_TLS_DIR}/server.csr;-subj;/CN=qz build loopback"
          "x509;-req;-in;${QZ_TEST_TLS_DIR}/server.csr;-CA;${QZ_TEST_CA_CERT};-CAkey;${QZ_TEST_TLS_DIR}/ca.key;-CAcreateserial;-out;${QZ_TEST_SERVER_CERT};-days;3650;-extfile;${QZ_TEST_TLS_DIR}/server.ext")
    execute_process(COMMAND openssl ${step} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
      file(REMOVE "${QZ_TEST_SERVER_CERT}")
      message(FATAL_ERROR "openssl could not make the test certificates in ${QZ_TEST_TLS_DIR}")
    endif()
  endforeach()
endif()
set(QZ_TEST_CA_CERT "${QZ_TEST_CA_CERT}" CACHE INTERNAL "test certificate authority (PEM)")
set(QZ_TEST_SERVER_CERT "${QZ_TEST_SERVER_CERT}" CACHE INTERNAL "test loopback server certificate (PEM)")
set(QZ_TEST_SERVER_KEY "${QZ_TEST_SERVER_KEY}" CACHE INTERNAL "test loopback server key (PEM)")
