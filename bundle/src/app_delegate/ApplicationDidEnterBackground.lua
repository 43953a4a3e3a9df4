-- The application goes to the background: the frame loop still runs until this returns.
if demo then demo.backgrounds = demo.backgrounds + 1 end
release_print('demo: to the background after ' .. bt.Director:getInstance():getTotalFrames() .. ' frames')
