# Sourced by the scripts and tests that run Olvar's programs: their update checks go to a closed
# loopback port through no proxy, so nothing leaves the machine. The build reads the address from
# here too (cmake/ProjectIdentity.cmake) for the tests, the tools and the benchmarks.
export OLVAR_UPDATE_ENDPOINT=http://127.0.0.1:9/olvar_update.php
export no_proxy='*'
