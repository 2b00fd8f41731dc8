# The compiler and linker settings Debian's dpkg-buildflags gives every package, for the native
# build (a browser build has no use for them), and build paths kept out of what is compiled.
# Included before the first target, so every program and library gets them.

if(NOT EMSCRIPTEN)
  # A position-independent executable (the objects are PIC already, see above), stack canaries
  # on every function with arrays or address-taken locals, and the GOT read-only after start-up.
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
  # Checked string and memory calls. It needs the optimiser, and the sanitizers check the same
  # calls themselves (and more strictly), so it is left out of their builds and of Debug ones.
  if(NOT JW_SANITIZE AND NOT JW_FUZZ)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
  # The source folder becomes "." in debug information and in __FILE__, so two checkouts of one
  # commit in different places compile to the same bytes. A build folder inside the checkout is
  # covered by that; one elsewhere gets its own.
  add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
  string(FIND "${CMAKE_BINARY_DIR}/" "${CMAKE_SOURCE_DIR}/" inside)
  if(NOT inside EQUAL 0)
    add_compile_options("-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
  endif()
endif()
