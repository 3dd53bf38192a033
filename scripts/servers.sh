# SPDX-License-Identifier: MIT
# Throwaway PostgreSQL and MariaDB servers for the test and benchmark scripts,
# sourced by them. They live in a temporary directory, listen on 127.0.0.1 only,
# and are stopped and removed when the sourcing script ends, however it ends.
#
#   start_servers [psql] [mysql]   (both when no argument is given)
#
# exports ORV_PSQL_HOST/PORT/USER/PASSWORD and ORV_MYSQL_* for each started server.

me=$(id -un)
is_root=0
[ "$(id -u)" -eq 0 ] && is_root=1

# Under /tmp whatever TMPDIR says: unix socket paths are limited to about 100 bytes.
tmp=$(mktemp -d /tmp/orv-test.XXXXXX)
pg_started=0
my_pid=

cleanup() {
    local rc=$?
    set +e
    if [ "$pg_started" = 1 ]; then
        as_pg "$pg_bin/pg_ctl" -D "$tmp/pg/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
            as_pg "$pg_bin/pg_ctl" -D "$tmp/pg/data" -m immediate -w stop >/dev/null 2>&1
    fi
    if [ -n "$my_pid" ]; then
        if ! kill -0 "$my_pid" 2>/dev/null; then
            # It ended before its time: what it said last tells why tests failed.
            echo "The MariaDB test server had stopped; the end of its log:" >&2
            tail -n 40 "$tmp/mysql/server.log" >&2
        fi
        "$my_admin" --no-defaults --socket="$tmp/mysql/mysqld.sock" -u "$me" shutdown >/dev/null 2>&1
        for _ in $(seq 1 300); do
            kill -0 "$my_pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$my_pid" 2>/dev/null; then
            kill -KILL "$my_pid" 2>/dev/null
        fi
    fi
    rm -rf "$tmp"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A port that nothing on the loopback answers on.
free_port() {
    local p
    for _ in $(seq 1 200); do
        p=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return 0
        fi
    done
    echo "no free port found" >&2
    return 1
}

# Random login password, letters and digits only so it needs no quoting in SQL.
new_password() {
    local pw=
    while [ ${#pw} -lt 24 ]; do
        pw+=$(head -c 64 /dev/urandom | tr -dc 'A-Za-z0-9')
    done
    echo "${pw:0:24}"
}

first_of() {
    local c
    for c in "$@"; do
        if command -v "$c" >/dev/null 2>&1; then
            command -v "$c"
            return 0
        fi
    done
    echo "none of $* found" >&2
    return 1
}

# PostgreSQL refuses to run as root: as root, run it as an unprivileged account.
pg_user=$me
if [ "$is_root" = 1 ]; then
    if getent passwd postgres >/dev/null; then pg_user=postgres; else pg_user=nobody; fi
fi
as_pg() {
    if [ "$is_root" = 1 ]; then
        (cd / && runuser -u "$pg_user" -- "$@")
    else
        "$@"
    fi
}

# Others may only pass through; each server keeps its own files private.
chmod 711 "$tmp"

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/initdb" ]; then
    echo "PostgreSQL server binaries not found under /usr/lib/postgresql" >&2
    exit 1
fi

start_postgres() {
    mkdir -p "$tmp/pg/run"
    [ "$is_root" = 1 ] && chown -R "$pg_user" "$tmp/pg"
    chmod 700 "$tmp/pg"
    if ! as_pg "$pg_bin/initdb" -D "$tmp/pg/data" -U postgres -E UTF8 --no-locale --no-sync \
            --auth-local=trust --auth-host=scram-sha-256 >"$tmp/pg/initdb.log" 2>&1; then
        cat "$tmp/pg/initdb.log" >&2
        return 1
    fi
    # Marked before starting, so that a start that times out is still stopped.
    pg_started=1
    local up=0
    for _ in 1 2 3; do
        pg_port=$(free_port)
        if as_pg "$pg_bin/pg_ctl" -D "$tmp/pg/data" -l "$tmp/pg/server.log" -w -t 60 \
                -o "-c listen_addresses=127.0.0.1 -p $pg_port -k '$tmp/pg/run' -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
                start >/dev/null; then
            up=1
            break
        fi
    done
    if [ "$up" != 1 ]; then
        cat "$tmp/pg/server.log" >&2
        return 1
    fi
    pg_password=$(new_password)
    # A superuser, as PostGIS can only be created by one: the library creates it in
    # the databases whose schema has geography columns, as an administrator would.
    "$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$tmp/pg/run" -p "$pg_port" -U postgres -d postgres \
        >/dev/null <<SQL
CREATE ROLE orv_test LOGIN CREATEDB SUPERUSER PASSWORD '$pg_password';
SQL
}

start_mariadb() {
    local install_db server client
    install_db=$(first_of mariadb-install-db mysql_install_db)
    server=$(first_of mariadbd mysqld /usr/sbin/mariadbd /usr/sbin/mysqld)
    client=$(first_of mariadb mysql)
    my_admin=$(first_of mariadb-admin mysqladmin)

    # Temporary tables and sort files in a folder of this server's own: in the shared
    # /tmp another program's clean-up could take them away mid-statement.
    mkdir -p "$tmp/mysql/tmp"
    chmod 700 "$tmp/mysql"
    local sock="$tmp/mysql/mysqld.sock"
    # The administrator account is the invoking OS user through the socket.
    if ! "$install_db" --no-defaults --datadir="$tmp/mysql/data" --user="$me" \
            --auth-root-authentication-method=socket --skip-test-db \
            >"$tmp/mysql/install.log" 2>&1; then
        cat "$tmp/mysql/install.log" >&2
        return 1
    fi
    local user_opt=()
    [ "$is_root" = 1 ] && user_opt=(--user=root)
    # One statement is one packet: the default 16M would refuse a 16 MB text, which
    # every engine's text columns must hold.
    for _ in 1 2 3; do
        my_port=$(free_port)
        setsid "$server" --no-defaults "${user_opt[@]}" \
            --datadir="$tmp/mysql/data" --socket="$sock" --port="$my_port" \
            --bind-address=127.0.0.1 --skip-networking=0 --skip-name-resolve \
            --pid-file="$tmp/mysql/mysqld.pid" --log-error="$tmp/mysql/server.log" \
            --tmpdir="$tmp/mysql/tmp" \
            --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=0 \
            --max-allowed-packet=64M --skip-log-bin </dev/null >/dev/null 2>&1 &
        my_pid=$!
        for _ in $(seq 1 600); do
            kill -0 "$my_pid" 2>/dev/null || break
            if "$my_admin" --no-defaults --socket="$sock" -u "$me" ping >/dev/null 2>&1; then
                break 2
            fi
            sleep 0.1
        done
        if kill -0 "$my_pid" 2>/dev/null; then
            echo "MariaDB did not answer in time" >&2
            cat "$tmp/mysql/server.log" >&2
            return 1
        fi
        wait "$my_pid" 2>/dev/null || true
        my_pid=
    done
    if [ -z "$my_pid" ]; then
        cat "$tmp/mysql/server.log" >&2
        return 1
    fi
    my_password=$(new_password)
    "$client" --no-defaults --socket="$sock" -u "$me" <<SQL
CREATE USER 'orv_test'@'127.0.0.1' IDENTIFIED BY '$my_password';
GRANT ALL PRIVILEGES ON *.* TO 'orv_test'@'127.0.0.1';
SQL
}


start_servers() {
    local which=("$@")
    [ ${#which[@]} -eq 0 ] && which=(psql mysql)
    local s
    for s in "${which[@]}"; do
        case "$s" in
            psql)
                start_postgres
                echo "PostgreSQL on 127.0.0.1:$pg_port (scratch: $tmp)"
                export ORV_PSQL_HOST=127.0.0.1 ORV_PSQL_PORT="$pg_port" ORV_PSQL_USER=orv_test
                export ORV_PSQL_PASSWORD="$pg_password"
                ;;
            mysql)
                start_mariadb
                echo "MariaDB on 127.0.0.1:$my_port (scratch: $tmp)"
                export ORV_MYSQL_HOST=127.0.0.1 ORV_MYSQL_PORT="$my_port" ORV_MYSQL_USER=orv_test
                export ORV_MYSQL_PASSWORD="$my_password"
                ;;
            *)
                echo "unknown server: $s" >&2
                return 1
                ;;
        esac
    done
}
