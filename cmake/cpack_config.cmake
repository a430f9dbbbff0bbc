# Read by cpack before it builds a package. The archive's timestamps come from
# SOURCE_DATE_EPOCH; unless the caller sets one, it is the release date from
# the changelog, never the clock.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_HANOI_SOURCE_DATE_EPOCH}")
endif()
