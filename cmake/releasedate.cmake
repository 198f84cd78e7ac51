# The release day, YYYY-MM-DD, as the Debian changelog writes a date:
# "Thu, 17 Dec 2026 00:00:00 +0000", at midnight UTC. CMake's own
# string(TIMESTAMP) formats only the clock (or SOURCE_DATE_EPOCH), so the
# day of the week is reckoned here.
#
#   debianchangelogdate(OUT 2026-12-17)
#   cmake -DPADO_PRINT_DATES="2026-12-17;2000-02-29" -P releasedate.cmake
#       prints each date as the changelog writes it, one a line
function(debianchangelogdate out date)
    if(NOT date MATCHES "^([1-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "release date \"${date}\" is not YYYY-MM-DD")
    endif()
    set(year ${CMAKE_MATCH_1})
    set(daytext ${CMAKE_MATCH_3})
    # A leading 1 keeps "08" from being read as anything but eight.
    math(EXPR month "1${CMAKE_MATCH_2} - 100")
    math(EXPR day "1${CMAKE_MATCH_3} - 100")
    set(monthdays 31 28 31 30 31 30 31 31 30 31 30 31)
    math(EXPR by4 "${year} % 4")
    math(EXPR by100 "${year} % 100")
    math(EXPR by400 "${year} % 400")
    if(by400 EQUAL 0 OR (by4 EQUAL 0 AND NOT by100 EQUAL 0))
        list(REMOVE_AT monthdays 1)
        list(INSERT monthdays 1 29)
    endif()
    if(month LESS 1 OR month GREATER 12)
        message(FATAL_ERROR "release date \"${date}\" has no month ${month}")
    endif()
    math(EXPR monthindex "${month} - 1")
    list(GET monthdays ${monthindex} lastday)
    if(day LESS 1 OR day GREATER lastday)
        message(FATAL_ERROR "release date \"${date}\": the month has no day ${day}")
    endif()
    # Sakamoto's reckoning, 0 for Sunday: the year of January and February
    # is taken as the one before, so that 29 February falls at its end.
    set(monthoffsets 0 3 2 5 0 3 5 1 4 6 2 4)
    list(GET monthoffsets ${monthindex} offset)
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${year} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekdayname)
    list(GET months ${monthindex} monthname)
    set(${out} "${weekdayname}, ${daytext} ${monthname} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED PADO_PRINT_DATES)
    foreach(date ${PADO_PRINT_DATES})
        debianchangelogdate(text ${date})
        message(NOTICE "${text}")
    endforeach()
endif()
