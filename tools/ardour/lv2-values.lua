-- Run by tools/check-ardour-lv2-values.sh in ardour7-lua (dummy backend, 48 kHz). Prints the
-- LV2 instrument's property controls (one line "values <step> (<count>) <label>=<value>;...")
-- as Ardour reads them, at each step of a session's life:
--   make   FOLDER : a new session with one MIDI track playing the instrument; read, then
--                  "Release" set to 1234.5 through its control and read again; saved
--   reopen FOLDER : that session opened again; read
--   preset FOLDER : that session opened again, the factory preset "Clean Grand" loaded; read
local mode, folder = arg[1], arg[2]

AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_sample_rate(48000)
AudioEngine:set_buffer_size(1024)
AudioEngine:start()

if mode == "make" then
  assert(create_session(folder, "check", 48000), "no session")
  local info = ARDOUR.LuaAPI.new_plugin_info("https://harrowmint.software/plugins/lumenara-synth", ARDOUR.PluginType.LV2)
  assert(not info:isnil(), "no LV2 plug-in (is LV2_PATH set?)")
  Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                         ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1,
                         "instrument", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
else
  assert(load_session(folder, "check"), "the session does not open")
end
ARDOUR.LuaAPI.usleep(3000000)   -- the default instrument and preset load beside the first blocks

-- The session's objects live in this function alone: the session closes once the script holds
-- none of them, where one still held would outlive it and read its freed memory as it goes.
local function check()
  local insert = Session:route_by_name("instrument"):nth_plugin(0):to_insert()
  local controls = insert:to_automatable()

  -- PluginPropertyAutomation, which the Lua bindings leave unnamed (PluginAutomation + 1).
  local propertyType = ARDOUR.AutomationType.PluginAutomation + 1

  local function properties()
    local list = {}
    for p in controls:all_automatable_params():iter() do
      local control = controls:automation_control(p, false)
      if not control:isnil() and p:type() == propertyType then
        table.insert(list, control)
      end
    end
    return list
  end

  local function show(step)
    local values = {}
    for _, control in ipairs(properties()) do
      table.insert(values, string.format("%s=%.6f", control:desc().label, control:get_value()))
    end
    print("values " .. step .. " (" .. #values .. ") " .. table.concat(values, ";"))
  end

  if mode == "make" then
    show("make")
    for _, control in ipairs(properties()) do
      if control:desc().label == "Release" then control:set_value(1234.5, PBD.GroupControlDisposition.NoGroup) end
    end
    ARDOUR.LuaAPI.usleep(500000)
    show("changed")
    Session:save_state("", false, false, false, false, false)
  elseif mode == "reopen" then
    show("reopen")
  elseif mode == "preset" then
    local plugin = insert:plugin(0)
    assert(plugin:load_preset(plugin:preset_by_label("Clean Grand")), "no factory preset \"Clean Grand\"")
    ARDOUR.LuaAPI.usleep(2000000)
    show("preset")
  end
end

check()
collectgarbage()
close_session()
