# The program's version resource, laid out as a Windows VS_VERSIONINFO block (UTF-16LE texts,
# every block and value aligned to 32 bits), placed in the executable's own ELF section
# ".gdq_version". The bytes are made here, at configure time, into a generated source file that
# only the executable links.

# Two hex digits per byte, lower case, nothing between them.
function(_gdq_hex_byte out value)
  math(EXPR byte "(${value}) & 255" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${byte}" 2 -1 digits)
  string(LENGTH "${digits}" n)
  if(n EQUAL 1)
    set(digits "0${digits}")
  endif()
  set(${out} "${digits}" PARENT_SCOPE)
endfunction()

function(_gdq_word out value)
  _gdq_hex_byte(lo "${value}")
  _gdq_hex_byte(hi "(${value}) >> 8")
  set(${out} "${lo}${hi}" PARENT_SCOPE)
endfunction()

function(_gdq_dword out value)
  _gdq_word(lo "(${value}) & 65535")
  _gdq_word(hi "((${value}) >> 16) & 65535")
  set(${out} "${lo}${hi}" PARENT_SCOPE)
endfunction()

# A text as UTF-16LE with its terminating zero; our texts are plain ASCII.
function(_gdq_utf16z out text)
  string(HEX "${text}" hex)
  string(REGEX MATCHALL ".." bytes "${hex}")
  foreach(byte IN LISTS bytes)
    if(byte MATCHES "^[89a-f]")
      message(FATAL_ERROR "Version resource texts must be ASCII: ${text}")
    endif()
  endforeach()
  string(REGEX REPLACE "(..)" "\\100" wide "${hex}")
  set(${out} "${wide}0000" PARENT_SCOPE)
endfunction()

# Zero bytes up to the next multiple of four.
function(_gdq_pad var)
  string(LENGTH "${${var}}" n)
  math(EXPR rest "(${n} / 2) % 4")
  set(hex "${${var}}")
  if(NOT rest EQUAL 0)
    math(EXPR count "4 - ${rest}")
    foreach(i RANGE 1 ${count})
      string(APPEND hex "00")
    endforeach()
  endif()
  set(${var} "${hex}" PARENT_SCOPE)
endfunction()

# One block: wLength, wValueLength, wType, the key, padding, the value, then each child on a
# 32-bit boundary. wLength counts from the block's first byte to the end of its last child.
function(_gdq_block out key type value_hex value_length)
  _gdq_utf16z(body "${key}")
  set(body "000000000000${body}")
  _gdq_pad(body)
  if(NOT "${value_hex}" STREQUAL "")
    string(APPEND body "${value_hex}")
  endif()
  foreach(child IN LISTS ARGN)
    _gdq_pad(body)
    string(APPEND body "${child}")
  endforeach()
  string(LENGTH "${body}" n)
  math(EXPR length "${n} / 2")
  if(length GREATER 65535)
    message(FATAL_ERROR "Version resource too large")
  endif()
  _gdq_word(w_length "${length}")
  _gdq_word(w_value_length "${value_length}")
  _gdq_word(w_type "${type}")
  string(SUBSTRING "${body}" 12 -1 rest)
  set(${out} "${w_length}${w_value_length}${w_type}${rest}" PARENT_SCOPE)
endfunction()

function(_gdq_string_value out name text)
  _gdq_utf16z(value "${text}")
  string(LENGTH "${text}" chars)
  math(EXPR chars "${chars} + 1")
  _gdq_block(block "${name}" 1 "${value}" ${chars})
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

function(gdq_version_resource out)
  set(version "${PROJECT_VERSION}")
  math(EXPR version_ms "(${PROJECT_VERSION_MAJOR} << 16) | ${PROJECT_VERSION_MINOR}")
  math(EXPR version_ls "(${PROJECT_VERSION_PATCH} << 16) | ${PROJECT_VERSION_TWEAK}")

  # VS_FIXEDFILEINFO: no file flag set.
  set(fixed "")
  foreach(value 0xFEEF04BD 0x00010000 ${version_ms} ${version_ls} ${version_ms} ${version_ls}
                0x3F 0 0x00040004 1 0 0 0)
    _gdq_dword(d "${value}")
    string(APPEND fixed "${d}")
  endforeach()

  set(strings "")
  foreach(pair "CompanyName=Orvandel" "FileDescription=GDQuarnel" "FileVersion=${version}"
               "InternalName=GDQuarnel" "OriginalFilename=GDQuarnel" "ProductName=GDQuarnel"
               "ProductVersion=${version}")
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} name)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${pair}" ${from} -1 text)
    _gdq_string_value(s "${name}" "${text}")
    list(APPEND strings "${s}")
  endforeach()
  _gdq_block(table "040904E4" 1 "" 0 ${strings})
  _gdq_block(string_info "StringFileInfo" 1 "" 0 "${table}")

  # Language 0x0409, code page 0x04E4.
  _gdq_word(lang 0x0409)
  _gdq_word(codepage 0x04E4)
  _gdq_block(translation "Translation" 0 "${lang}${codepage}" 4)
  _gdq_block(var_info "VarFileInfo" 1 "" 0 "${translation}")

  _gdq_block(root "VS_VERSION_INFO" 0 "${fixed}" 52 "${string_info}" "${var_info}")
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

gdq_version_resource(_gdq_resource_hex)
string(REGEX REPLACE "(..)" "0x\\1," _gdq_resource_bytes "${_gdq_resource_hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " _gdq_resource_bytes "${_gdq_resource_bytes}")
set(_gdq_resource_source "${CMAKE_BINARY_DIR}/generated/VersionResource.cpp")
file(CONFIGURE OUTPUT "${_gdq_resource_source}" CONTENT
"// Generated from cmake/VersionResource.cmake: the program's version resource.

[[gnu::section(\".gdq_version\"), gnu::used]] alignas(4) const unsigned char GdqVersionResource[] = {
    @_gdq_resource_bytes@
};
" @ONLY)
target_sources(GDQuarnel PRIVATE "${_gdq_resource_source}")
