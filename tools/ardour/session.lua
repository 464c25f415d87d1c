-- Run by tools/check-ardour-sessions.sh in ardour7-lua (Ardour's headless Lua session, dummy
-- backend at 48 kHz). One step of the check per call:
--   make   URI FORMAT FOLDER BUFFER  : a session with one MIDI track playing the instrument,
--                                      fed by the "Lumenara Test Phrase" player, track routing
--                                      strict (Ardour's default); "Volume", "Pan", "Filter Freq"
--                                      and "Release" moved where the format lets a script; saved
--   export FOLDER BUFFER OUTDIR      : opens that session with the engine at BUFFER frames,
--                                      prints every parameter's value and exports 4 s into OUTDIR
local mode = arg[1]

-- Closes the session once the script holds none of its objects: a route the script still
-- held would outlive its session, and tearing it down later reads the session's freed memory.
local function closeSession()
  collectgarbage()
  close_session()
end

local function startEngine(buffer)
  AudioEngine:set_backend("None (Dummy)", "", "")
  AudioEngine:set_sample_rate(48000)
  AudioEngine:set_buffer_size(buffer)
  AudioEngine:start()
end

local function instrumentOf(route)
  local i = 0
  while true do
    local p = route:nth_plugin(i)
    if p:isnil() then return nil end
    if p:display_name() == "Lumenara Synth" then return p:to_insert() end
    i = i + 1
  end
end

local function nameOf(plugin, i)
  local _, t = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
  return t[2].label
end

local function parameterNamed(plugin, name)
  for i = 0, plugin:parameter_count() - 1 do
    if nameOf(plugin, i) == name then return i end
  end
  return nil
end

if mode == "make" then
  local uri, format, folder, buffer = arg[2], arg[3], arg[4], tonumber(arg[5])
  startEngine(buffer)
  assert(create_session(folder, "check", 48000), "no session")
  local info = ARDOUR.LuaAPI.new_plugin_info(uri, format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2)
  assert(not info:isnil(), "no plug-in " .. uri)
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                        ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1,
                                        "instrument", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  local route = tracks:front()
  local phrase = ARDOUR.LuaAPI.new_luaproc(Session, "Lumenara Test Phrase")
  assert(not phrase:isnil(), "no phrase player (is phrase.lua in the user's scripts folder?)")
  assert(route:add_processor_by_index(phrase, 0, nil, true) == 0, "the phrase player was not added")
  print("track outputs", route:output():n_ports():n_audio())
  ARDOUR.LuaAPI.usleep(3000000)   -- the default instrument loads beside the first blocks
  local insert = instrumentOf(route)
  local plugin = insert:plugin(0)
  for _, change in ipairs({ { "Volume", 0.45 }, { "Pan", 0.65 }, { "Filter Freq", 0.4 }, { "Release", 0.3 } }) do
    local index = parameterNamed(plugin, change[1])
    -- (The LV2 gives its parameters as patch properties, which this API cannot set.)
    if index then
      ARDOUR.LuaAPI.set_plugin_insert_param(insert, index, change[2])
      print("moved " .. change[1])
    end
  end
  ARDOUR.LuaAPI.usleep(1000000)
  Session:save_state("", false, false, false, false, false)
  info, tracks, route, phrase, insert, plugin = nil, nil, nil, nil, nil, nil
  closeSession()
elseif mode == "export" then
  local folder, buffer, outdir = arg[2], tonumber(arg[3]), arg[4]
  startEngine(buffer)
  assert(load_session(folder, "check"), "the session does not open")
  ARDOUR.LuaAPI.usleep(3000000)
  local route = Session:route_by_name("instrument")
  local insert = instrumentOf(route)
  local plugin = insert:plugin(0)
  local values = {}
  for i = 0, plugin:parameter_count() - 1 do
    local value, ok = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, true)
    if ok then
      table.insert(values, string.format("%s=%.6f", nameOf(plugin, i), value))
    end
  end
  print("values " .. table.concat(values, ";"))
  local export = Session:simple_export()
  export:set_name("check")
  export:set_folder(outdir)
  export:set_range(0, 48000 * 4)
  assert(export:set_preset("5a0d3c61-8a3e-4c8e-9a54-1f1b2f9e7d10"), "no export preset")
  assert(export:run_export(), "the export failed")
  route, insert, plugin, export = nil, nil, nil, nil
  closeSession()
end
