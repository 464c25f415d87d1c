ardour {
	["type"]    = "dsp",
	name        = "Lumenara Test Phrase",
	category    = "Utility",
	license     = "MIT",
	author      = "Lumenara",
	description = [[Plays a fixed phrase of notes at fixed sample positions of the timeline, so that an export holds the same notes whatever the engine's buffer size.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, }
end

local events = {}

function dsp_init (rate)
	-- Notes start off any block boundary: 0.1234 s and every 0.3711 s after.
	local pitches = { 60, 64, 67, 72, 55, 62, 69, 48 }
	for i, p in ipairs (pitches) do
		local on = math.floor ((0.1234 + (i - 1) * 0.3711) * rate)
		local off = on + math.floor ((0.25 + 0.05 * i) * rate)
		table.insert (events, { on, { 0x90, p, 70 + 5 * i } })
		table.insert (events, { off, { 0x80, p, 0 } })
	end
	table.sort (events, function (a, b) return a[1] < b[1] end)
end

function dsp_run (_, _, n_samples)
	local n = 1
	if Session:transport_rolling () then
		local pos = Session:transport_sample ()
		for _, e in ipairs (events) do
			if e[1] >= pos and e[1] < pos + n_samples then
				midiout[n] = { time = e[1] - pos + 1, data = e[2] }
				n = n + 1
			end
		end
	end
end
