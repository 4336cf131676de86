-- The game's analytics events in ClickHouse (18.16 and later). The collector runs these statements
-- at start (each one on its own: the HTTP interface takes one statement per request).
--
-- A resent batch inserts its rows again; ReplacingMergeTree folds rows with the same sorting key
-- (install_id, event_id) when it merges parts, and the report's query groups by event_id, so a
-- duplicate is never counted even before a merge. The time is in the partition key and a resent
-- event keeps its time, so both copies land in the same partition, where merges can fold them.
--
-- Many players: run this table as ReplicatedReplacingMergeTree on every shard of a cluster and put
-- a Distributed table sharded by cityHash64(install_id) in front of it; the collectors insert into
-- the Distributed table through the same HTTP interface. All events of one install, resent copies
-- included, then live on one shard.
CREATE DATABASE IF NOT EXISTS game;
CREATE TABLE IF NOT EXISTS game.events (
  event_id String,
  install_id String,
  session_id String,
  time DateTime('UTC'),
  time_ms Int64,
  event String,
  level String,
  success Nullable(UInt8),
  score Nullable(Float64),
  build String,
  platform String,
  extra String,
  received DateTime('UTC')
) ENGINE = ReplacingMergeTree(received)
PARTITION BY toYYYYMM(time)
ORDER BY (install_id, event_id);
