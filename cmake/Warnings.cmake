# Compile options shared by every target of ours (not by third-party code such as googletest).
add_library(kw_options INTERFACE)
target_compile_features(kw_options INTERFACE cxx_std_20)
target_compile_options(kw_options INTERFACE -Wall -Wextra)
target_include_directories(kw_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(WIN32)
  # Unicode Win32 API everywhere; no min/max macros to fight std::min.
  target_compile_definitions(kw_options INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                                                  _WIN32_WINNT=0x0A00)
elseif(KW_FUZZ)
  # Coverage for our libraries too, so the fuzzers steer into the parsers and not only the harness.
  target_compile_options(kw_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_options(kw_options INTERFACE -fsanitize=address,undefined)
elseif(KW_TSAN)
  target_compile_options(kw_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kw_options INTERFACE -fsanitize=thread)
elseif(KW_SANITIZE)
  target_compile_options(kw_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
  target_link_options(kw_options INTERFACE -fsanitize=address,undefined)
endif()
