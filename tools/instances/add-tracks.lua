-- Run by tools/measure-instances.sh in ardour7-lua (Ardour's headless Lua session): makes a
-- session on the dummy backend, then adds MIDI tracks with one instrument each, the way a user
-- adds them, and prints for every track the wall time of the addition, the CPU time the main
-- thread spent on it and how much the process's resident memory grew once it had settled
-- (memory no longer growing).
--
--   ardour7-lua add-tracks.lua URI TRACKS SESSION_FOLDER SETTLE_SECONDS

local uri, tracks, folder, settle = arg[1], tonumber(arg[2]), arg[3], tonumber(arg[4] or 3)

local function residentKb()
  for line in io.lines("/proc/self/status") do
    local kb = line:match("^VmRSS:%s+(%d+)")
    if kb then return tonumber(kb) end
  end
end

-- Nanoseconds this thread has run on a CPU (the first field of schedstat).
local function threadCpuNs()
  local f = io.open("/proc/thread-self/schedstat")
  local ns = f:read("*n")
  f:close()
  return ns
end

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
AudioEngine:set_buffer_size(512)
AudioEngine:start()
assert(create_session(folder .. "/session", "instances", 48000), "no session")
ARDOUR.LuaAPI.usleep(1000000)

local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local stereo = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
local before = residentKb()

for i = 1, tracks do
  local cpu0, wall0 = threadCpuNs(), ARDOUR.LuaAPI.monotonic_time()
  local info = ARDOUR.LuaAPI.new_plugin_info(uri, ARDOUR.PluginType.LV2)
  assert(not info:isnil(), "no LV2 plug-in " .. uri)
  local added = Session:new_midi_track(midi, stereo, true, info, nil, nil, 1, "track",
                                       ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  local wall1, cpu1 = ARDOUR.LuaAPI.monotonic_time(), threadCpuNs()
  assert(added:size() == 1, "the track was not added")

  -- Settled: at least SETTLE_SECONDS, then until memory stops growing (the first instance
  -- goes on decoding the process's shared bank in the background for a while), so that what
  -- the first one holds is not counted against the next.
  ARDOUR.LuaAPI.usleep(math.floor(settle * 1000000))
  local now = residentKb()
  for _ = 1, 60 do
    ARDOUR.LuaAPI.usleep(500000)
    local later = residentKb()
    if later - now < 256 then break end
    now = later
  end
  print(string.format("instance %d seconds %.4f cpu %.4f megabytes %.2f",
                      i, (wall1 - wall0) / 1e6, (cpu1 - cpu0) / 1e9, (now - before) / 1024))
  io.stdout:flush()
  before = now
end

close_session()
